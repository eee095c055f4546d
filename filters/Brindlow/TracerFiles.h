// What the tracer writes to its diagnostic files. A file that cannot be
// opened is skipped (false), streaming goes on.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dshow/MediaType.h"

// The native path of a tracer path ("C:\a.txt" names $HOME/a.txt).
std::string TracerNativePath(const char* path);

bool AppendToFile(const std::string& path, std::span<const std::uint8_t> bytes);
bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// "Index: %10d  Length: %10d  Start: %10d  End: %10d" and " ***Attention***\n"
// when start differs from the end of the sample written before, else "\n".
std::string SampleInfoLine(int index, long length, REFERENCE_TIME start, REFERENCE_TIME stop, REFERENCE_TIME lastEnd);

// "Actual sample rate is : %.3f"; nothing when no time has passed yet.
std::optional<std::string> FrameRateText(int samples, std::int64_t elapsedMs);

// A BMP file of one frame of a VIDEOINFOHEADER video type: file header, the
// format's BITMAPINFOHEADER, then the image bytes of the sample (the image
// size from the header, computed when the header leaves it 0, and never more
// than the sample holds). Nothing for another format or a short block.
std::optional<std::vector<std::uint8_t>> BitmapFile(const AM_MEDIA_TYPE& type, std::span<const std::uint8_t> sample);
