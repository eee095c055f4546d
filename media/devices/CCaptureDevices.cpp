/*
 * Lists the enumerator's video inputs, audio inputs and audio renderers into fixed moniker slots,
 * and clamps the persisted indexes to what was found. The selected capture filters are bound from
 * those slots on demand and cached. For the property dialogs, a throwaway PrivateGraph is built
 * each time: it places the bound filters in a graph with a capture graph builder, so that
 * BuildDialogList and ShowDialog can locate the same objects through ObjectFor. ShowDialog relies
 * on m_nDialogPos having been filled by BuildDialogList.
 */
#include "media/devices/CCaptureDevices.h"

#include "platform/base/DebugLog.h"
#include "platform/com/Categories.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/ini/Profile.h"
#include "platform/sound/AudioRenderer.h"

namespace {

constexpr char16_t kSection[] = u"Setting";
constexpr char16_t kVideoKey[] = u"VideoInputDeviceIndex";
constexpr char16_t kAudioKey[] = u"AudioInputDeviceIndex";
constexpr char16_t kSecondAudioKey[] = u"SecondAudioInputDeviceIndex";
constexpr char16_t kOutputKey[] = u"AudioOutputDeviceIndex";

// Dialog kinds and their list texts (index = kind).
constexpr const char16_t* kDialogNames[12] = {
    u"Video Format", u"Video Source", u"Video Display", u"Video Capture Filter", u"Video Crossbar", u"TV Tuner",
    u"Audio Capture Filter", u"Second Crossbar", u"TV Audio", u"Video Capture Pin", u"Video Preview Pin", u"Audio Capture Pin"};
// The order BuildDialogList offers them in, and the order ShowDialog matches them in.
constexpr int kListOrder[] = {0, 1, 2, 6, 3, 9, 10, 4, 7, 5, 11, 8};
// Each kind that was listed holds a distinct list position, so whichever order is used, at most
// one kind matches the chosen position.
constexpr int kShowOrder[] = {0, 1, 2, 3, 9, 10, 4, 5, 6, 11, 7, 8};
constexpr int kVfwDialog[3] = {VfwCaptureDialog_Format, VfwCaptureDialog_Source, VfwCaptureDialog_Display};

bool HasPages(IUnknown* object) {
    if (!object) return false;
    ComPtr<ISpecifyPropertyPages> spp;
    // Only an exact S_OK counts as support. A success code other than S_OK is treated as no pages.
    if (object->QueryInterface(IID_ISpecifyPropertyPages, spp.ReleaseAndGetVoidAddress()) != S_OK) return false;
    CAUUID pages;
    if (FAILED(spp->GetPages(&pages))) return false;
    const bool any = pages.cElems > 0;
    // GetPages allocates the GUID array with the COM task allocator, so it is freed here on both
    // the empty and the non-empty path.
    CoTaskMemFree(pages.pElems);
    return any;
}

}  // namespace

struct CCaptureDevices::PrivateGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<ICaptureGraphBuilder2> builder;
    ComPtr<IAMVfwCaptureDialogs> vfw;
    std::vector<ComPtr<IBaseFilter>> added;
    ~PrivateGraph() {
        // Only filters this graph added are removed, so filters that already belonged to another
        // graph are never taken out of it.
        for (auto& f : added) graph->RemoveFilter(f.Get());
    }

    // The object whose dialog a kind opens, or null when the kind is not available.
    ComPtr<IUnknown> ObjectFor(int kind, IBaseFilter* videoFilter, IBaseFilter* audioFilter) {
        ComPtr<IUnknown> out;
        auto find = [&](const GUID* category, const GUID* type, IBaseFilter* f, REFIID riid) {
            builder->FindInterface(category, type, f, riid, out.ReleaseAndGetVoidAddress());
        };
        auto videoPin = [&](const GUID* category, REFIID riid) {
            // The interleaved media type is tried before plain video, so a device with an
            // interleaved capture pin is found by its interleaved pin.
            find(category, &MEDIATYPE_Interleaved, videoFilter, riid);
            if (!out) find(category, &MEDIATYPE_Video, videoFilter, riid);
        };
        switch (kind) {
            case 0: case 1: case 2:
                // The VfW kinds return without the page check below, because their dialogs are
                // shown through IAMVfwCaptureDialogs rather than property pages.
                if (vfw && vfw->HasDialog(kVfwDialog[kind]) == S_OK) out = ComPtr<IUnknown>(vfw.Get());
                return out;
            case 6:
                return audioFilter && HasPages(audioFilter) ? ComPtr<IUnknown>(audioFilter) : nullptr;
            case 3:
                return videoFilter && HasPages(videoFilter) ? ComPtr<IUnknown>(videoFilter) : nullptr;
            case 9: videoPin(&PIN_CATEGORY_CAPTURE, IID_IAMStreamConfig); break;
            case 10: videoPin(&PIN_CATEGORY_PREVIEW, IID_IAMStreamConfig); break;
            case 4: case 7: {
                // The crossbar's filter; the second crossbar lies upstream of the first one's.
                videoPin(&PIN_CATEGORY_CAPTURE, IID_IAMCrossbar);
                // Turns the crossbar interface into its filter so that kind 7 can search upstream
                // of it. The pin-level result is dropped.
                ComPtr<IBaseFilter> crossbar = out.As<IBaseFilter>();
                out.Reset();
                if (kind == 7 && crossbar) {
                    // Searches only upstream of the first crossbar's filter. Without a first
                    // crossbar, kind 7 finds nothing.
                    find(&LOOK_UPSTREAM_ONLY, nullptr, crossbar.Get(), IID_IAMCrossbar);
                    crossbar = out.As<IBaseFilter>();
                    out.Reset();
                }
                if (crossbar) out = ComPtr<IUnknown>(crossbar.Get());
                break;
            }
            case 5: videoPin(&PIN_CATEGORY_CAPTURE, IID_IAMTVTuner); break;
            case 11: if (audioFilter) find(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, audioFilter, IID_IAMStreamConfig); break;
            case 8: if (audioFilter) find(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, audioFilter, IID_IAMTVAudio); break;
            default: break;
        }
        // Any object found by the switch still needs property pages to count, so an interface with
        // no pages yields null.
        if (!HasPages(out.Get())) out.Reset();
        return out;
    }
};

CCaptureDevices::CCaptureDevices(std::string settingsFile) : settingsFile_(std::move(settingsFile)) {
    // -1 marks a kind that is not in the dialog list. ShowDialog skips negative positions.
    for (int& p : m_nDialogPos) p = -1;
    // A missing key reads as 0. EnumDevices later clamps each index to the device counts.
    m_nVideoInputIndex = ini::ReadInt(settingsFile_, kSection, kVideoKey, 0);
    m_nAudioInputIndex = ini::ReadInt(settingsFile_, kSection, kAudioKey, 0);
    m_nSecondAudioInputIndex = ini::ReadInt(settingsFile_, kSection, kSecondAudioKey, 0);
    m_nAudioOutputIndex = ini::ReadInt(settingsFile_, kSection, kOutputKey, 0);
}

CCaptureDevices::~CCaptureDevices() {
    ini::WriteInt(settingsFile_, kSection, kVideoKey, m_nVideoInputIndex);
    ini::WriteInt(settingsFile_, kSection, kAudioKey, m_nAudioInputIndex);
    ini::WriteInt(settingsFile_, kSection, kSecondAudioKey, m_nSecondAudioInputIndex);
    ini::WriteInt(settingsFile_, kSection, kOutputKey, m_nAudioOutputIndex);
    // The bound filters and the monikers are this object's references.
    if (m_pVideoCapture) m_pVideoCapture->Release();
    if (m_pAudioCapture) m_pAudioCapture->Release();
    m_pVideoCapture = m_pAudioCapture = nullptr;
    ReleaseMonikers();
}

void CCaptureDevices::ReleaseSlots() {
    for (IMoniker*& m : m_pMonikers) {
        if (m) m->Release();
        m = nullptr;
    }
}

std::optional<std::vector<WString>> CCaptureDevices::EnumCategory(ICreateDevEnum* devEnum, REFCLSID category, int firstSlot, int maxDevices) {
    ComPtr<IEnumMoniker> e;
    if (devEnum->CreateClassEnumerator(category, e.ReleaseAndGetAddressOf(), 0) != S_OK || !e) return std::nullopt;
    e->Reset();
    std::vector<WString> names;
    IMoniker* m = nullptr;
    // Stops at maxDevices named entries, so the devices of a category can never write into the
    // next category's slots.
    while (static_cast<int>(names.size()) < maxDevices && e->Next(1, &m, nullptr) == S_OK) {
        auto moniker = ComPtr<IMoniker>::Attach(m);
        ComPtr<IPropertyBag> bag;
        PropertyValue name;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress())) ||
            bag->Read(u"FriendlyName", &name) != S_OK || !name.Text())
            continue;  // skipped without a slot, so names and slots stay in line
        // The slot is firstSlot plus the list index. For example, the third named audio input goes
        // to slot 10 + 2 = 12.
        m_pMonikers[firstSlot + static_cast<int>(names.size())] = moniker.Detach();
        names.push_back(*name.Text());
    }
    return names;
}

void CCaptureDevices::EnumDevices() {
    ReleaseSlots();
    // Entry 0 always exists, so the video list is never empty, even when enumeration fails.
    m_VideoInputNames.assign(1, kNoVideoCaptureDevice);
    m_nVideoInputCount = 1;
    ComPtr<ICreateDevEnum> devEnum;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddress()))) {
        m_nVideoInputIndex = 0;
        return;
    }
    // Video: slot 0 is the "no device" entry, nine devices at most.
    if (auto names = EnumCategory(devEnum.Get(), CLSID_VideoInputDeviceCategory, 1, kSlotsPerCategory - 1); names && !names->empty()) {
        m_VideoInputNames.insert(m_VideoInputNames.end(), names->begin(), names->end());
        m_nVideoInputCount = static_cast<int>(m_VideoInputNames.size());
    } else {
        m_nVideoInputIndex = 0;
    }
    // An out-of-range persisted index, such as 5 when only two devices were found, falls back to
    // 0.
    if (m_nVideoInputIndex < 0 || m_nVideoInputIndex >= m_nVideoInputCount) m_nVideoInputIndex = 0;

    if (auto names = EnumCategory(devEnum.Get(), CLSID_AudioInputDeviceCategory, kSlotsPerCategory, kSlotsPerCategory)) {
        m_AudioInputNames = *names;
        m_nAudioInputCount = static_cast<int>(names->size());
        for (const WString& n : *names) DebugLogf("media", "audio input: %s", ToUtf8(n).c_str());
    } else {
        m_nAudioInputIndex = m_nSecondAudioInputIndex = 0;
        m_nAudioInputCount = 0;
    }
    // With no audio inputs the count is 0, so even index 0 is out of range and both audio indexes
    // are reset. The second index always follows the first.
    if (m_nAudioInputIndex < 0 || m_nAudioInputIndex >= m_nAudioInputCount) m_nAudioInputIndex = m_nSecondAudioInputIndex = 0;

    if (auto names = EnumCategory(devEnum.Get(), CLSID_AudioRendererCategory, 2 * kSlotsPerCategory, kSlotsPerCategory)) {
        m_AudioOutputNames = *names;
        m_nAudioOutputCount = static_cast<int>(names->size());
    } else {
        m_nAudioOutputIndex = 0;
        m_nAudioOutputCount = 0;
    }
    if (m_nAudioOutputIndex < 0 || m_nAudioOutputIndex >= m_nAudioOutputCount) m_nAudioOutputIndex = 0;
    // The renderer choice is pushed to the platform's audio renderer on every enumeration,
    // including the case where no renderer was found.
    ApplyAudioOutput();

    IBaseFilter* ignored = nullptr;
    // Binds the selected capture filters right away, so HasVideoCapture is meaningful after
    // enumeration.
    GetVideoCaptureFilter(&ignored);
    GetAudioCaptureFilter(&ignored);
}

void CCaptureDevices::ApplyAudioOutput() {
    // With no renderers the count is 0, so there is no moniker, and the playback device is set to
    // an empty path.
    IMoniker* m = m_nAudioOutputIndex < m_nAudioOutputCount ? m_pMonikers[2 * kSlotsPerCategory + m_nAudioOutputIndex] : nullptr;
    ComPtr<IPropertyBag> bag;
    PropertyValue path;
    if (m && SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress())) &&
        bag->Read(u"DevicePath", &path) == S_OK && path.Text())
        sound::SetDefaultPlaybackDevice(ToUtf8(*path.Text()));
    else
        sound::SetDefaultPlaybackDevice({});
}

void CCaptureDevices::ReleaseMonikers() {
    SetVideoMoniker(nullptr);
    SetAudioMoniker(nullptr);
    ReleaseSlots();
}

void CCaptureDevices::SetVideoMoniker(IMoniker* moniker) {
    // Returning when the pointer is unchanged keeps the reference from being released and taken
    // again. For a different moniker, the new one is AddRef'd before the old one is released.
    if (moniker == m_pVideoMoniker) return;
    if (moniker) moniker->AddRef();
    if (m_pVideoMoniker) m_pVideoMoniker->Release();
    m_pVideoMoniker = moniker;
}

void CCaptureDevices::SetAudioMoniker(IMoniker* moniker) {
    if (moniker == m_pAudioMoniker) return;
    if (moniker) moniker->AddRef();
    if (m_pAudioMoniker) m_pAudioMoniker->Release();
    m_pAudioMoniker = moniker;
}

void CCaptureDevices::GetVideoCaptureFilter(IBaseFilter** out) {
    // An index outside the found devices or the ten slots leaves *out untouched. That is why the
    // callers preset it to null.
    if (m_nVideoInputIndex < 0 || m_nVideoInputIndex >= m_nVideoInputCount || m_nVideoInputIndex >= kSlotsPerCategory) return;
    // A filter already bound is reused whatever the current index is. ResetVideoCaptureFilter is
    // what drops it so that the index is bound afresh.
    if (!m_pVideoCapture) {
        SetVideoMoniker(m_pMonikers[m_nVideoInputIndex]);
        if (m_pVideoMoniker)
            m_pVideoMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_pVideoCapture));
    }
    // The pointer handed out carries no reference of its own; this object keeps the only one.
    if (out) *out = m_pVideoCapture;
}

void CCaptureDevices::GetAudioCaptureFilter(IBaseFilter** out) {
    // Audio input i lives in slot 10 + i, so index 3 binds the moniker in slot 13.
    if (m_nAudioInputIndex < 0 || m_nAudioInputIndex >= m_nAudioInputCount || m_nAudioInputIndex >= kSlotsPerCategory) return;
    if (!m_pAudioCapture) {
        SetAudioMoniker(m_pMonikers[kSlotsPerCategory + m_nAudioInputIndex]);
        if (m_pAudioMoniker)
            m_pAudioMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_pAudioCapture));
    }
    if (out) *out = m_pAudioCapture;
}

void CCaptureDevices::ResetVideoCaptureFilter() {
    if (m_pVideoCapture) m_pVideoCapture->Release();
    m_pVideoCapture = nullptr;
    IBaseFilter* ignored = nullptr;
    GetVideoCaptureFilter(&ignored);
}

void CCaptureDevices::ResetAudioCaptureFilter() {
    if (m_pAudioCapture) m_pAudioCapture->Release();
    m_pAudioCapture = nullptr;
    IBaseFilter* ignored = nullptr;
    GetAudioCaptureFilter(&ignored);
}

bool CCaptureDevices::MakePrivateGraph(PrivateGraph& g) {
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, g.graph.ReleaseAndGetVoidAddress())) ||
        FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2, g.builder.ReleaseAndGetVoidAddress())))
        return false;
    g.builder->SetFiltergraph(g.graph.Get());
    IBaseFilter* ignored = nullptr;
    GetVideoCaptureFilter(&ignored);
    GetAudioCaptureFilter(&ignored);
    for (IBaseFilter* f : {m_pVideoCapture, m_pAudioCapture}) {
        if (!f) continue;
        // A filter that a playing graph holds stays where it is.
        FILTER_INFO info{};
        // QueryFilterInfo returns the owning graph with a reference held, which is released here.
        // A filter that is already in a graph is left where it is and not added.
        if (SUCCEEDED(f->QueryFilterInfo(&info)) && info.pGraph) {
            info.pGraph->Release();
            continue;
        }
        // Recorded only after a successful add, so the PrivateGraph destructor removes exactly
        // these filters.
        if (SUCCEEDED(g.graph->AddFilter(f, nullptr))) g.added.emplace_back(f);
    }
    // Filled only when the video filter offers the VfW dialogs. ObjectFor treats a null vfw as
    // kinds 0 to 2 being unavailable.
    if (m_pVideoCapture) m_pVideoCapture->QueryInterface(IID_IAMVfwCaptureDialogs, g.vfw.ReleaseAndGetVoidAddress());
    return true;
}

int CCaptureDevices::BuildDialogList() {
    for (int& p : m_nDialogPos) p = -1;
    m_DialogNames.clear();
    PrivateGraph g;
    // On failure the list stays empty and every position stays -1.
    if (!MakePrivateGraph(g)) return 0;
    for (int kind : kListOrder) {
        const bool wdmKind = kind == 3 || kind == 9 || kind == 10 || kind == 4 || kind == 7 || kind == 5;
        // Kind 0 comes first in the list order. Once the VfW Format dialog is listed, every WDM
        // video kind is left out. Kind 6 is not a WDM video kind and is still offered.
        if (wdmKind && (!m_pVideoCapture || m_nDialogPos[0] != -1)) continue;
        if ((kind == 11 || kind == 8) && !m_pAudioCapture) continue;
        if (!g.ObjectFor(kind, m_pVideoCapture, m_pAudioCapture)) continue;
        // The position is the index in m_DialogNames. For example, if only kinds 6 and 11 are
        // found, they get positions 0 and 1.
        m_nDialogPos[kind] = static_cast<int>(m_DialogNames.size());
        m_DialogNames.emplace_back(kDialogNames[kind]);
    }
    return 1;
}

void CCaptureDevices::ShowDialog(HWND owner) {
    PrivateGraph g;
    if (!MakePrivateGraph(g)) return;
    for (int kind : kShowOrder) {
        // Picks the kind whose list position equals m_nDialogChoice. Unlisted kinds hold -1 and
        // are skipped.
        if (m_nDialogPos[kind] != m_nDialogChoice || m_nDialogPos[kind] < 0) continue;
        ComPtr<IUnknown> object = g.ObjectFor(kind, m_pVideoCapture, m_pAudioCapture);
        if (!object) continue;
        // Kinds 0 to 2 were only found when vfw holds that dialog, so vfw is non-null here.
        if (kind <= 2) {
            g.vfw->ShowDialog(kVfwDialog[kind], owner);
            return;
        }
        auto spp = object.As<ISpecifyPropertyPages>();
        CAUUID pages;
        if (!spp || FAILED(spp->GetPages(&pages))) return;
        // Without an installed opener nothing is shown, but the page array is still freed.
        if (opener_) opener_(owner, 30, 30, object.Get(), pages);
        CoTaskMemFree(pages.pElems);
        return;
    }
}
