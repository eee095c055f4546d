/*
 * Base of the cast receivers. It registers a video and an audio output pin and keeps Winsock
 * started for the filter's lifetime.
 */
#include "filters/Hathermoor/CastSource.h"

#include "filters/common/CastSocket.h"
#include "platform/dshow/MediaGuids.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudVideoType[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE sudAudioType[] = {{&MEDIATYPE_Audio, &GUID_NULL}};

}  // namespace

const AMOVIESETUP_PIN g_CastSourcePins[2] = {
    {u"VideoOutput", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, sudVideoType},
    {u"AudioOutput", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, sudAudioType},
};

// Winsock starts in the initializer list, and the destructor cleans it up only if that start
// succeeded.
CCastSource::CCastSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr)
    : CSource(name, outer, clsid, phr), m_bWinsock(WinsockStartup()) {}

CCastSource::~CCastSource() {
    // The pins end their streaming threads while the filter still exists.
    DeletePins();
    // Runs after DeletePins, so no pin socket outlives Winsock.
    if (m_bWinsock) WinsockCleanup();
}
