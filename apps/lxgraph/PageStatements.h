// "pages ALIAS": a person looks at a filter's property pages (and the
// tracer's window) while the graph runs. A script with this statement gets
// a QApplication before its filters are made; once the graph runs, every
// requested filter's frame opens and lxgraph ends when the last is closed.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GraphScript.h"
#include "platform/dshow/StreamInterfaces.h"

class PageStatements {
public:
    // Null when no statement asks for pages.
    static std::unique_ptr<PageStatements> CreateFor(const std::vector<GraphStatement>& statements, int& argc, char** argv);
    ~PageStatements();

    // False with a message when the filter names no pages that can be shown.
    bool Add(const std::string& alias, IBaseFilter* filter, std::string* error);
    // Shows the frames; poll runs every 20 ms until the last frame closes.
    void Run(const std::function<void()>& poll);

private:
    PageStatements(int& argc, char** argv);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
