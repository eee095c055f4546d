// lxgraph: builds a filter graph from a short description, runs it and
// prints the graph's events. A test tool, not installed for users.
//
//     lxgraph [-t MS] [-r MS] [-f FILE] [-l] [STATEMENT...]
//       -t MS  give up after MS milliseconds (default 30000): "TIMEOUT", exit 3
//       -r MS  run for MS milliseconds, then stop: exit 0
//       -f FILE  read the description from a file
//       -l     list the statements and the options of "set"
//     Statements: GraphScript.h, the media ones of MediaStatements.h
//     (renderfile, source, writer, device) and "pages ALIAS" (PageStatements.h:
//     the filter's property pages while the graph runs, until they are closed). Sound goes to the ALSA "default"
//     device, which ALSA_CONFIG_PATH may point at a file.
//     Exit: 0 after EC_COMPLETE, 1 after EC_ERRORABORT or EC_USERABORT,
//     2 when the description or the graph cannot be built.
//
// Example: lxgraph 'filter src "Test Tone Source"; set src duration 200;
//                   filter out "Null Renderer"; connect src out'
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "GraphOptions.h"
#include "GraphScript.h"
#include "MediaStatements.h"
#include "PageStatements.h"
#include "platform/com/ComApi.h"
#include "platform/com/FilterMapper.h"
#include "platform/dshow/EventCodes.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/PlatformFilters.h"

namespace {

// Holds the graph and the alias-to-filter map that every statement reads and fills, including the
// media statements.
struct Runner {
    ComPtr<IGraphBuilder> graph;
    std::map<std::string, ComPtr<IBaseFilter>> filters;
    PageStatements* pages = nullptr;  // set when a statement asks for pages

    bool Fail(const GraphStatement& s, const std::string& what, HRESULT hr = S_OK) {
        std::fprintf(stderr, "lxgraph: line %d: %s", s.line, what.c_str());
        if (hr != S_OK) std::fprintf(stderr, " (0x%08X)", static_cast<unsigned>(hr));
        std::fprintf(stderr, "\n");
        return false;
    }

    static std::optional<CLSID> ResolveClass(const std::string& text) {
        // A GUID string is tried first; otherwise the result is the first filter in
        // CLSID_LegacyAmFilterCategory whose friendly name matches, ignoring case.
        if (auto g = GuidFromString(text)) return *g;
        WString name = FromUtf8(text);
        for (const com::FilterRecord& r : com::EnumerateFilters(CLSID_LegacyAmFilterCategory))
            if (EqualsNoCase(r.name, name)) return r.clsid;
        return std::nullopt;
    }

    // "alias" or "alias.pin"; an empty pin name picks the first free pin of dir.
    ComPtr<IPin> ResolvePin(const std::string& spec, PIN_DIRECTION dir, std::string* error) {
        std::string alias = spec, pinName;
        // The spec is split at the first dot, so "a.b.c" gives alias a and pin name b.c.
        if (auto dot = spec.find('.'); dot != std::string::npos) {
            alias = spec.substr(0, dot);
            pinName = spec.substr(dot + 1);
        }
        auto it = filters.find(alias);
        if (it == filters.end()) {
            *error = "no filter named " + alias;
            return nullptr;
        }
        // A named pin is returned whether or not it is already connected; only the unnamed form
        // checks that the pin is free.
        if (!pinName.empty()) {
            ComPtr<IPin> pin;
            WString id = FromUtf8(pinName);
            if (FAILED(it->second->FindPin(id.c_str(), pin.ReleaseAndGetAddressOf()))) *error = "no pin " + spec;
            return pin;
        }
        ComPtr<IEnumPins> e;
        it->second->EnumPins(e.ReleaseAndGetAddressOf());
        IPin* p = nullptr;
        while (e && e->Next(1, &p, nullptr) == S_OK) {
            auto pin = ComPtr<IPin>::Attach(p);
            PIN_DIRECTION d;
            pin->QueryDirection(&d);
            ComPtr<IPin> peer;
            // A pin counts as free when ConnectedTo fails; the first free pin in enumeration order
            // is returned.
            if (d == dir && FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf()))) return pin;
        }
        *error = "no free " + std::string(dir == PINDIR_OUTPUT ? "output" : "input") + " pin on " + alias;
        return nullptr;
    }

    bool Execute(const GraphStatement& s) {
        const auto& w = s.words;
        const std::string& verb = w[0];
        if (verb == "filter") {
            if (w.size() != 3) return Fail(s, "usage: filter ALIAS CLASS");
            if (filters.count(w[1])) return Fail(s, "alias in use: " + w[1]);
            auto clsid = ResolveClass(w[2]);
            if (!clsid) return Fail(s, "unknown filter class: " + w[2]);
            ComPtr<IBaseFilter> f;
            HRESULT hr = CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, f.ReleaseAndGetVoidAddress());
            if (FAILED(hr)) return Fail(s, "cannot create " + w[2], hr);
            WString name = FromUtf8(w[1]);
            hr = graph->AddFilter(f.Get(), name.c_str());
            if (FAILED(hr)) return Fail(s, "cannot add " + w[1], hr);
            filters[w[1]] = f;
            return true;
        }
        std::string mediaError;
        // Every verb other than filter goes to ExecuteMediaStatement first; nullopt means it is
        // not a media verb, so the checks below run.
        if (auto done = ExecuteMediaStatement(graph.Get(), filters, w, &mediaError)) return *done ? true : Fail(s, mediaError);
        if (verb == "set") {
            if (w.size() < 3) return Fail(s, "usage: set ALIAS OPTION ARGS...");
            auto it = filters.find(w[1]);
            if (it == filters.end()) return Fail(s, "no filter named " + w[1]);
            for (const GraphOption& o : GraphOptions()) {
                if (w[2] != o.name) continue;
                // The argument count must match exactly: "set src tone 44100 2 16 440" has 7
                // words, and 7 - 3 = 4, as tone requires.
                if (static_cast<int>(w.size()) - 3 != o.argCount) return Fail(s, std::string("usage: set ALIAS ") + o.usage);
                ComPtr<IUnknown> itf;
                // apply is handed the pointer from this QueryInterface, which is what lets the
                // option lambdas static_cast it to the entry's interface.
                if (FAILED(it->second->QueryInterface(o.iid, itf.ReleaseAndGetVoidAddress())) || !itf)
                    return Fail(s, w[1] + " has no interface for " + o.name);
                // Only the words after the option name are passed, so a[0] is the option's first
                // argument.
                HRESULT hr = o.apply(itf.Get(), std::vector<std::string>(w.begin() + 3, w.end()));
                if (FAILED(hr)) return Fail(s, std::string("option ") + o.name + " failed", hr);
                return true;
            }
            return Fail(s, "unknown option: " + w[2]);
        }
        if (verb == "pages") {
            if (w.size() != 2) return Fail(s, "usage: pages ALIAS");
            auto it = filters.find(w[1]);
            if (it == filters.end()) return Fail(s, "no filter named " + w[1]);
            std::string error;
            // pages is non-null here because CreateFor made the object after finding a pages
            // statement in this same script.
            return pages->Add(w[1], it->second.Get(), &error) ? true : Fail(s, error);
        }
        if (verb == "connect") {
            if (w.size() != 3) return Fail(s, "usage: connect FROM[.PIN] TO[.PIN]");
            std::string error;
            // The output is resolved first, and if it fails the input is never looked up.
            ComPtr<IPin> out = ResolvePin(w[1], PINDIR_OUTPUT, &error);
            if (!out) return Fail(s, error);
            ComPtr<IPin> in = ResolvePin(w[2], PINDIR_INPUT, &error);
            if (!in) return Fail(s, error);
            HRESULT hr = graph->Connect(out.Get(), in.Get());
            if (FAILED(hr)) return Fail(s, "cannot connect " + w[1] + " to " + w[2], hr);
            return true;
        }
        if (verb == "render") {
            if (w.size() != 2) return Fail(s, "usage: render ALIAS[.PIN]");
            std::string error;
            // A dot selects one named output pin; without one, every free output is rendered.
            if (w[1].find('.') != std::string::npos) {
                ComPtr<IPin> out = ResolvePin(w[1], PINDIR_OUTPUT, &error);
                if (!out) return Fail(s, error);
                HRESULT hr = graph->Render(out.Get());
                return FAILED(hr) ? Fail(s, "cannot render " + w[1], hr) : true;
            }
            bool any = false;
            // Each successful Render connects the pin, so the next ResolvePin moves on to the next
            // free output. The loop ends when none is left, and that last lookup's message is
            // reported only if nothing was rendered.
            for (ComPtr<IPin> out; (out = ResolvePin(w[1], PINDIR_OUTPUT, &error));) {
                HRESULT hr = graph->Render(out.Get());
                if (FAILED(hr)) return Fail(s, "cannot render " + w[1], hr);
                any = true;
            }
            return any ? true : Fail(s, error);
        }
        return Fail(s, "unknown statement: " + verb);
    }
};

int Usage() {
    std::fprintf(stderr, "usage: lxgraph [-t MS] [-r MS] [-f FILE] [-l] [STATEMENT...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long timeoutMs = 30000, runMs = -1;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // -t, -r and -f take the next argument; given last with no value, they fall through to the
        // dash check and print the usage.
        if ((a == "-t" || a == "-r" || a == "-f") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "-t") timeoutMs = std::strtol(v.c_str(), nullptr, 10);
            else if (a == "-r") runMs = std::strtol(v.c_str(), nullptr, 10);
            else {
                std::ifstream in(v, std::ios::binary);
                if (!in) {
                    std::fprintf(stderr, "lxgraph: cannot read %s\n", v.c_str());
                    return 2;
                }
                std::stringstream ss;
                ss << in.rdbuf();
                // File contents and each command-line statement are appended in order, each ending
                // in a newline, so the two can be mixed and an argument never continues the
                // statement before it.
                script += ss.str() + "\n";
            }
        } else if (a == "-l") {
            ListMediaStatements(stdout);
            std::printf("pages ALIAS\n");
            for (const GraphOption& o : GraphOptions()) std::printf("set ALIAS %s\n", o.usage);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            script += a + "\n";
        }
    }
    std::vector<GraphStatement> statements;
    std::string error;
    if (!ParseGraphScript(script, &statements, &error)) {
        std::fprintf(stderr, "lxgraph: %s\n", error.c_str());
        return 2;
    }
    // An empty script, or one made only of comments, is a usage error.
    if (statements.empty()) return Usage();

    dshow::RegisterPlatformClasses();
    RegisterMediaStatementClasses();
    // This is made before any statement runs, so the QApplication exists before any filter is
    // created.
    std::unique_ptr<PageStatements> pages = PageStatements::CreateFor(statements, argc, argv);
    Runner runner;
    runner.pages = pages.get();
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  runner.graph.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) {
        std::fprintf(stderr, "lxgraph: no filter graph (0x%08X)\n", static_cast<unsigned>(hr));
        return 2;
    }
    // Statements run in order, and the first failure exits with 2 before the graph is run.
    for (const GraphStatement& s : statements)
        if (!runner.Execute(s)) return 2;

    auto control = runner.graph.As<IMediaControl>();
    auto events = runner.graph.As<IMediaEventEx>();
    hr = control->Run();
    if (FAILED(hr)) {
        std::fprintf(stderr, "lxgraph: cannot run the graph (0x%08X)\n", static_cast<unsigned>(hr));
        return 2;
    }
    if (pages) {
        // A person is looking: the events are printed until the pages are closed.
        pages->Run([&] {
            long code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
                events->FreeEventParams(code, p1, p2);
                std::printf("%s\n", EventCodeName(code).c_str());
                std::fflush(stdout);
            }
        });
        control->Stop();
        // The exit code is 0 however the graph ended.
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    int result = 3;
    for (;;) {
        // Time is counted on a monotonic clock from after Run succeeded.
        const long elapsed = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        // The run length is checked before the timeout, so -r 500 -t 500 exits 0, while -t 300 -r
        // 500 ends at 300 ms with TIMEOUT and exit 3.
        if (runMs >= 0 && elapsed >= runMs) {
            result = 0;
            break;
        }
        if (elapsed >= timeoutMs) {
            std::printf("TIMEOUT\n");
            break;
        }
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // GetEvent waits at most 20 ms, so both deadlines are checked about every 20 ms even when
        // no event arrives.
        if (events->GetEvent(&code, &p1, &p2, 20) != S_OK) continue;
        events->FreeEventParams(code, p1, p2);
        // For EC_ERRORABORT the first parameter is the failure HRESULT, printed in hex after the
        // event name.
        if (code == EC_ERRORABORT) std::printf("%s 0x%08X\n", EventCodeName(code).c_str(), static_cast<unsigned>(p1));
        else std::printf("%s\n", EventCodeName(code).c_str());
        std::fflush(stdout);
        // With -r, EC_COMPLETE is printed but the run continues until the -r time is reached.
        if (code == EC_COMPLETE && runMs < 0) {
            result = 0;
            break;
        }
        // Both aborts end the loop with 1, whether or not -r was given.
        if (code == EC_ERRORABORT || code == EC_USERABORT) {
            result = 1;
            break;
        }
    }
    // Every exit from the loop reaches this line, so the graph is always stopped before main
    // returns.
    control->Stop();
    return result;
}
