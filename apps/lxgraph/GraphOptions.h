// Options of the graph runner's "set" statement: each entry names an
// option, the interface it needs on the filter and how it applies its
// arguments. Filters of later libraries add their entries to the table.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/dshow/StreamInterfaces.h"

struct GraphOption {
    const char* name;
    IID iid;  // asked of the filter; apply gets that interface
    int argCount;
    const char* usage;
    std::function<HRESULT(IUnknown* itf, const std::vector<std::string>& args)> apply;
};

const std::vector<GraphOption>& GraphOptions();
