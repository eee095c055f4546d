// CCastSource: a source filter whose pins receive cast datagrams. It holds
// the socket start-up for its life and deletes its pins when destroyed.
#pragma once
#include "platform/dshow/Source.h"

class CCastSource : public CSource {
public:
    CCastSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr);
    ~CCastSource() override;

private:
    bool m_bWinsock = false;
};
