/*
 * Decides which files the platform refuses by their extension, and performs the platform's
 * one-time registration. That registration includes the source-filter handler, which opens a file
 * in a new file source after the same extension check.
 */
#include "platform/media/MediaPlatform.h"

#include <mutex>

#include "platform/com/InProcessClasses.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/media/AvDecoder.h"
#include "platform/media/FileSource.h"
#include "platform/media/MediaPlatformClasses.h"
#include "platform/media/Splitter.h"

namespace media {

namespace {

WString ExtensionOf(WStringView path) {
    const auto dot = path.find_last_of(u'.');
    const auto slash = path.find_last_of(u"/\\");
    // No dot, or a dot only in a directory name, means no extension: for "/a.b/clip" the last
    // slash follows the dot, so an empty string is returned.
    if (dot == WStringView::npos || (slash != WStringView::npos && slash > dot)) return {};
    return FoldCase(path.substr(dot + 1));
}

HRESULT OpenFileSource(LPCWSTR file, IBaseFilter** filter) {
    std::string why;
    HRESULT hr = CheckPlayableKind(file, &why);
    if (FAILED(hr)) return hr;
    HRESULT created = S_OK;
    auto* source = new (std::nothrow) CFileSource(nullptr, &created);
    if (!source) return E_OUTOFMEMORY;
    // The reference is taken before created is checked, so every early return leaves the object
    // owned by keep.
    ComPtr<IBaseFilter> keep;
    source->NonDelegatingQueryInterface(IID_IBaseFilter, keep.ReleaseAndGetVoidAddress());
    if (FAILED(created)) return created;
    hr = source->Load(file, nullptr);
    if (FAILED(hr)) return hr;
    *filter = keep.Detach();
    return S_OK;
}

}  // namespace

HRESULT CheckPlayableKind(WStringView path, std::string* why) {
    // The extension is compared after FoldCase, so "song.MID" is refused like "song.mid".
    const WString ext = ExtensionOf(path);
    const char* reason = nullptr;
    if (ext == u"mid" || ext == u"rmi") reason = "MIDI files are not played";
    else if (ext == u"cda") reason = "CD audio tracks are not played from files";
    else if (ext == u"m3u" || ext == u"asx" || ext == u"ram") reason = "play lists are not played";
    if (!reason) return S_OK;
    if (why) *why = reason;
    return VFW_E_UNSUPPORTED_STREAM;
}

void RegisterMediaPlatform() {
    static std::once_flag once;
    // call_once makes every later call, from any thread, return without registering twice.
    std::call_once(once, [] {
        dshow::RegisterPlatformClasses();
        RegisterMediaClasses();
        RegisterSourceFilterHandler(&OpenFileSource);
        RegisterCompressorCategories();
    });
}

}  // namespace media
