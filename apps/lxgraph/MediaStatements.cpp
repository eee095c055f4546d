/*
 * Carries out the runner's file and device statements on an IGraphBuilder and on the alias map
 * shared with the runner. ExecuteMediaStatement recognizes renderfile, source, writer and device
 * by the first word and returns nullopt for anything else, so the caller can try its own verbs.
 * The three verbs that make an alias refuse one already in the map and record the filter only
 * after it is in the graph. Devices are found by friendly name, and each failure becomes a message
 * carrying a hex HRESULT or, for files, the platform's own reason.
 */
#include "MediaStatements.h"

#include "platform/com/Categories.h"
#include "platform/com/ComApi.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/media/MediaPlatform.h"
#include "platform/sound/SoundDevices.h"
#include "platform/video/CaptureGraphBuilder.h"
#include "platform/video/VideoDevices.h"

namespace {

struct CategoryName {
    const char* name;
    const CLSID* clsid;
};

// Maps the CATEGORY word to its category CLSID; this array's order is also the order
// ListMediaStatements prints.
const CategoryName kCategories[] = {
    {"video-input", &CLSID_VideoInputDeviceCategory},       {"audio-input", &CLSID_AudioInputDeviceCategory},
    {"audio-renderer", &CLSID_AudioRendererCategory},       {"video-compressor", &CLSID_VideoCompressorCategory},
    {"audio-compressor", &CLSID_AudioCompressorCategory},
};

std::string HexCode(HRESULT hr) {
    char text[16];
    // Sixteen bytes hold "0x", eight hex digits and the terminator; the unsigned cast prints
    // E_FAIL as 0x80004005.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string FileError(const std::string& path, HRESULT hr) {
    std::string why;
    // A reason from CheckPlayableKind takes precedence; only when it finds nothing wrong does the
    // message fall back to the HRESULT of the failed call.
    if (FAILED(media::CheckPlayableKind(FromUtf8(path), &why))) return path + ": " + why;
    return path + ": cannot be played (" + HexCode(hr) + ")";
}

ComPtr<IBaseFilter> BindDevice(REFCLSID category, const std::string& name, std::string* error) {
    ComPtr<ICreateDevEnum> devEnum;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddress()))) {
        *error = "no device enumerator";
        return nullptr;
    }
    ComPtr<IEnumMoniker> e;
    const WString wanted = FromUtf8(name);
    std::string seen;
    // Comparing with S_OK also skips S_FALSE, which the enumerator returns for an empty category,
    // so seen stays empty.
    if (devEnum->CreateClassEnumerator(category, e.ReleaseAndGetAddressOf(), 0) == S_OK && e) {
        IMoniker* m = nullptr;
        while (e->Next(1, &m, nullptr) == S_OK) {
            auto moniker = ComPtr<IMoniker>::Attach(m);
            ComPtr<IPropertyBag> bag;
            PropertyValue v;
            // Devices whose property bag or FriendlyName cannot be read are skipped and left out
            // of the list of names.
            if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress())) || !bag ||
                FAILED(bag->Read(u"FriendlyName", &v)) || !v.Text())
                continue;
            // Every readable name is collected before the comparison, so the error can list what
            // was there.
            seen += (seen.empty() ? "" : ", ") + ToUtf8(*v.Text());
            // The comparison ignores case; the first matching device is bound, and later devices
            // with the same name are never reached.
            if (!EqualsNoCase(*v.Text(), wanted)) continue;
            ComPtr<IBaseFilter> f;
            HRESULT hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, f.ReleaseAndGetVoidAddress());
            if (FAILED(hr) || !f) {
                *error = "cannot open " + name + " (" + HexCode(hr) + ")";
                return nullptr;
            }
            return f;
        }
    }
    *error = "no device named " + name + (seen.empty() ? std::string(" (the category is empty)") : " (there are: " + seen + ")");
    return nullptr;
}

}  // namespace

void RegisterMediaStatementClasses() {
    media::RegisterMediaPlatform();
    sound::RegisterSoundDevices();
    video::RegisterVideoDevices();
    video::RegisterCaptureGraphBuilder();
}

std::optional<bool> ExecuteMediaStatement(IGraphBuilder* graph, std::map<std::string, ComPtr<IBaseFilter>>& filters,
                                          const std::vector<std::string>& w, std::string* error) {
    const std::string& verb = w[0];
    if (verb == "renderfile") {
        // The comma expression stores the message and yields false, which converts to an engaged
        // optional holding false.
        if (w.size() != 2) return (*error = "usage: renderfile PATH", false);
        const WString file = FromUtf8(w[1]);
        // RenderFile builds the whole chain in the graph itself, so no alias is recorded.
        HRESULT hr = graph->RenderFile(file.c_str(), nullptr);
        if (FAILED(hr)) return (*error = FileError(w[1], hr), false);
        return true;
    }
    if (verb == "source") {
        if (w.size() != 3) return (*error = "usage: source ALIAS PATH", false);
        if (filters.count(w[1])) return (*error = "alias in use: " + w[1], false);
        const WString file = FromUtf8(w[2]), name = FromUtf8(w[1]);
        ComPtr<IBaseFilter> source;
        HRESULT hr = graph->AddSourceFilter(file.c_str(), name.c_str(), source.ReleaseAndGetAddressOf());
        if (FAILED(hr)) return (*error = FileError(w[2], hr), false);
        filters[w[1]] = source;
        return true;
    }
    if (verb == "writer") {
        if (w.size() != 3) return (*error = "usage: writer ALIAS PATH", false);
        if (filters.count(w[1])) return (*error = "alias in use: " + w[1], false);
        ComPtr<IBaseFilter> writer;
        HRESULT hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, writer.ReleaseAndGetVoidAddress());
        if (FAILED(hr)) return (*error = "no file writer (" + HexCode(hr) + ")", false);
        const WString file = FromUtf8(w[2]), name = FromUtf8(w[1]);
        auto sink = writer.As<IFileSinkFilter>();
        // The file name is set before AddFilter, so a path that cannot be set leaves no writer
        // behind in the graph.
        if (!sink || FAILED(hr = sink->SetFileName(file.c_str(), nullptr))) return (*error = "cannot write " + w[2], false);
        if (FAILED(hr = graph->AddFilter(writer.Get(), name.c_str()))) return (*error = "cannot add " + w[1], false);
        filters[w[1]] = writer;
        return true;
    }
    if (verb == "device") {
        if (w.size() != 4) return (*error = "usage: device ALIAS CATEGORY NAME", false);
        if (filters.count(w[1])) return (*error = "alias in use: " + w[1], false);
        const CLSID* category = nullptr;
        for (const CategoryName& c : kCategories)
            if (w[2] == c.name) category = c.clsid;
        if (!category) return (*error = "unknown category: " + w[2], false);
        ComPtr<IBaseFilter> f = BindDevice(*category, w[3], error);
        if (!f) return false;
        const WString name = FromUtf8(w[1]);
        HRESULT hr = graph->AddFilter(f.Get(), name.c_str());
        if (FAILED(hr)) return (*error = "cannot add " + w[1] + " (" + HexCode(hr) + ")", false);
        filters[w[1]] = f;
        return true;
    }
    return std::nullopt;
}

void ListMediaStatements(std::FILE* out) {
    std::fprintf(out,
                 "filter ALIAS CLASS\n"
                 "connect FROM[.PIN] TO[.PIN]\n"
                 "render ALIAS[.PIN]\n"
                 "renderfile PATH\n"
                 "source ALIAS PATH\n"
                 "writer ALIAS PATH\n"
                 "device ALIAS CATEGORY NAME   (CATEGORY:");
    // set and pages are left out of this list; main prints them after it.
    for (const CategoryName& c : kCategories) std::fprintf(out, " %s", c.name);
    std::fprintf(out, ")\n");
}
