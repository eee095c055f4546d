/*
 * Lists the platform's creatable classes for in-process registration, and publishes the encoder
 * tables as the video and audio compressor categories. Each compressor entry becomes a device
 * whose bind callback builds an encoder from that entry and queries it for the requested
 * interface.
 */
#include "platform/media/MediaPlatformClasses.h"

#include "platform/com/Categories.h"
#include "platform/com/DeviceEnumerator.h"
#include "platform/com/InProcessClasses.h"
#include "platform/media/AvEncoder.h"
#include "platform/media/AvDecoder.h"
#include "platform/media/AsfWriter.h"
#include "platform/media/AvMux.h"
#include "platform/media/FileWriter.h"
#include "platform/media/MediaDet.h"
#include "platform/media/FileSource.h"
#include "platform/media/Splitter.h"

namespace media {

namespace {

// Every entry except the detector carries filter setup data.
CFactoryTemplate g_MediaTemplates[] = {
    {u"File Source (Async.)", &CLSID_AsyncReader, CFileSource::CreateInstance, nullptr, &g_FileSourceSetup},
    {u"Media Splitter", &CLSID_AvSplitter, CAvSplitter::CreateInstance, nullptr, &g_AvSplitterSetup},
    {u"Audio Decoder", &CLSID_AvAudioDecoder, CAvAudioDecoder::CreateInstance, nullptr, &g_AvAudioDecoderSetup},
    {u"Video Decoder", &CLSID_AvVideoDecoder, CAvVideoDecoder::CreateInstance, nullptr, &g_AvVideoDecoderSetup},
    {u"AVI Mux", &CLSID_AviDest, CAviMux::CreateInstance, nullptr, &g_AviMuxSetup},
    {u"File writer", &CLSID_FileWriter, CFileWriter::CreateInstance, nullptr, &g_FileWriterSetup},
    {u"WAV Dest", &CLSID_WavDest, CWavDest::CreateInstance, nullptr, &g_WavDestSetup},
    {u"WM ASF Writer", &CLSID_WMAsfWriter, media::CAsfWriter::CreateInstance, nullptr, &media::g_AsfWriterSetup},
    {u"Media Detector", &CLSID_MediaDet, CMediaDet::CreateInstance, nullptr, nullptr},
};

template <typename Filter, typename Entry>
HRESULT BindCompressor(const Entry& entry, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    auto* f = new (std::nothrow) Filter(entry, nullptr, &hr);
    if (!f) return E_OUTOFMEMORY;
    // Holding a reference across the query means the closing release leaves only the reference the
    // query handed out. It frees the filter instead when construction or the query failed.
    f->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = f->NonDelegatingQueryInterface(riid, ppv);
    f->NonDelegatingRelease();
    return hr;
}

template <typename Filter, typename Entry>
std::vector<com::DeviceInfo> CompressorDevices(const std::vector<Entry>& entries) {
    std::vector<com::DeviceInfo> out;
    for (const Entry& e : entries) {
        com::DeviceInfo info;
        info.friendlyName = e.friendlyName;
        // The friendly name doubles as the device id, so two entries with the same name share an
        // id.
        info.id = e.friendlyName;
        // The entry is captured by value, so binding still works after the vector the provider
        // returned is gone.
        info.bind = [e](REFIID riid, void** ppv) { return BindCompressor<Filter>(e, riid, ppv); };
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace

void RegisterCompressorCategories() {
    // A lambda, not a ready list, is registered, so the compressor tables are read each time the
    // provider runs it.
    com::RegisterDeviceProvider(CLSID_VideoCompressorCategory,
                                [] { return CompressorDevices<CAvVideoEncoder>(VideoCompressors()); });
    com::RegisterDeviceProvider(CLSID_AudioCompressorCategory,
                                [] { return CompressorDevices<CAvAudioEncoder>(AudioCompressors()); });
}

void RegisterMediaClasses() {
    com::RegisterInProcessClasses(g_MediaTemplates, static_cast<int>(std::size(g_MediaTemplates)));
}

}  // namespace media
