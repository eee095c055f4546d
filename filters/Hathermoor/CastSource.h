// CCastSource: a source filter whose pins receive cast datagrams. It holds
// the socket start-up for its life and deletes its pins when destroyed.
#pragma once
#include "platform/dshow/Source.h"

// Registration data of the cast sources' two pins, "VideoOutput" and
// "AudioOutput" (the pins made at run time are "Video" and "Audio").
extern const AMOVIESETUP_PIN g_CastSourcePins[2];

class CCastSource : public CSource {
public:
    CCastSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr);
    ~CCastSource() override;

private:
    bool m_bWinsock = false;
};
