// The graph runner's statements on the media platform and the devices:
//     renderfile PATH          the graph RenderFile builds for the file
//     source ALIAS PATH        the file's source filter (AddSourceFilter)
//     writer ALIAS PATH        a file writer writing PATH (after "AVI Mux" or "WAV Dest")
//     device ALIAS CATEGORY NAME   a device or compressor by its friendly name;
//                              CATEGORY: video-input, audio-input, audio-renderer,
//                              video-compressor, audio-compressor
#pragma once
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dshow/FilterGraph.h"

// Makes the media platform, the sound and the video devices known (once).
void RegisterMediaStatementClasses();
// nullopt when the first word is none of these statements; else whether it
// succeeded (*error says why not).
std::optional<bool> ExecuteMediaStatement(IGraphBuilder* graph, std::map<std::string, ComPtr<IBaseFilter>>& filters,
                                          const std::vector<std::string>& words, std::string* error);
void ListMediaStatements(std::FILE* out);
