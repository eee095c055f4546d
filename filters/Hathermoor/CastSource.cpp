#include "filters/Hathermoor/CastSource.h"

#include "filters/common/CastSocket.h"

CCastSource::CCastSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr)
    : CSource(name, outer, clsid, phr), m_bWinsock(WinsockStartup()) {}

CCastSource::~CCastSource() {
    // The pins end their streaming threads while the filter still exists.
    DeletePins();
    if (m_bWinsock) WinsockCleanup();
}
