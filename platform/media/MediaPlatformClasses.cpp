#include "platform/media/MediaPlatformClasses.h"

#include "platform/com/InProcessClasses.h"
#include "platform/media/AvDecoder.h"
#include "platform/media/FileSource.h"
#include "platform/media/Splitter.h"

namespace media {

namespace {

CFactoryTemplate g_MediaTemplates[] = {
    {u"File Source (Async.)", &CLSID_AsyncReader, CFileSource::CreateInstance, nullptr, &g_FileSourceSetup},
    {u"Media Splitter", &CLSID_AvSplitter, CAvSplitter::CreateInstance, nullptr, &g_AvSplitterSetup},
    {u"Audio Decoder", &CLSID_AvAudioDecoder, CAvAudioDecoder::CreateInstance, nullptr, &g_AvAudioDecoderSetup},
    {u"Video Decoder", &CLSID_AvVideoDecoder, CAvVideoDecoder::CreateInstance, nullptr, &g_AvVideoDecoderSetup},
};

}  // namespace

void RegisterMediaClasses() {
    com::RegisterInProcessClasses(g_MediaTemplates, static_cast<int>(std::size(g_MediaTemplates)));
}

}  // namespace media
