/*
 * Builds the runner's single option table on first use: the ITestSource entries come first,
 * followed by whatever AppendCastGraphOptions adds. The returned reference lasts for the whole
 * program, and the runner scans the table in order and takes the first entry whose name matches.
 */
#include "GraphOptions.h"

#include <cstdlib>

#include "CastGraphOptions.h"
#include "platform/dshow/TestSource.h"

namespace {

long ToLong(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }
double ToDouble(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
ITestSource* TestSource(IUnknown* itf) { return static_cast<ITestSource*>(itf); }

// The table of the platform filters, then the entries of the filter plug-ins.
std::vector<GraphOption> WithExtensions(std::vector<GraphOption> options) {
    // Appending after the platform entries means that a plug-in entry reusing a platform option's
    // name is never reached.
    AppendCastGraphOptions(options);
    return options;
}

}  // namespace

const std::vector<GraphOption>& GraphOptions() {
    // The function-local static is built once, on the first call, and that initialization is
    // thread-safe.
    static const std::vector<GraphOption> options = WithExtensions({
        {"tone", IID_ITestSource, 4, "tone RATE CHANNELS BITS FREQUENCY",
         [](IUnknown* itf, const std::vector<std::string>& a) {
             return TestSource(itf)->SetToneFormat(static_cast<DWORD>(ToLong(a[0])), static_cast<WORD>(ToLong(a[1])),
                                                   static_cast<WORD>(ToLong(a[2])), ToDouble(a[3]));
         }},
        {"pattern", IID_ITestSource, 4, "pattern WIDTH HEIGHT BITS FPS",
         [](IUnknown* itf, const std::vector<std::string>& a) {
             double fps = ToDouble(a[3]);
             // This is the same guard as video-pin, rejecting 0, negatives and NaN before UNITS /
             // fps.
             if (!(fps > 0)) return E_INVALIDARG;
             return TestSource(itf)->SetPatternFormat(ToLong(a[0]), ToLong(a[1]), static_cast<WORD>(ToLong(a[2])),
                                                      static_cast<REFERENCE_TIME>(UNITS / fps));
         }},
        {"duration", IID_ITestSource, 1, "duration MS (0: endless)",
         [](IUnknown* itf, const std::vector<std::string>& a) {
             // MILLISECONDS converts to 100-ns units, so "200" becomes 2000000.
             return TestSource(itf)->SetDuration(ToLong(a[0]) * MILLISECONDS);
         }},
        {"sample-ms", IID_ITestSource, 1, "sample-ms MS",
         [](IUnknown* itf, const std::vector<std::string>& a) {
             return TestSource(itf)->SetSampleDuration(ToLong(a[0]) * MILLISECONDS);
         }},
    });
    return options;
}
