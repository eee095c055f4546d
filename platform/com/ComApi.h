// The component runtime: creating objects by CLSID, the plug-in loader,
// task memory and GUID texts, with the usual function names.
//
// CoCreateInstance looks for a class in this order: classes registered
// in-process (InProcessClasses.h), the system classes of this layer
// (CLSID_SystemDeviceEnum), then the file registry (Registry.h), whose
// "CLSID\{clsid}\InprocServer32" default value names the plug-in shared
// object to load with dlopen. Loaded plug-ins stay loaded until
// CoFreeUnusedLibraries finds that their DllCanUnloadNow answers S_OK (see
// there) or the last CoUninitialize of the process.
//
// A plug-in links its own copy of this layer. When its host program links it
// too, the plug-in's CoCreateInstance goes to the host's runtime, so the
// process has one loader, one set of in-process classes and one set of
// device providers.
#pragma once
#include <cstddef>

#include "platform/com/Unknown.h"

// Class contexts (only in-process servers exist here).
enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
};

// Counts initialisations per thread; S_FALSE when the thread was already
// initialised. The runtime itself needs no initialisation.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
inline HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
// The last CoUninitialize of the process frees the unused plug-ins.
void CoUninitialize();

// Creates an object of the class. outer non-null asks for aggregation (riid
// must then be IID_IUnknown). Results: S_OK; E_POINTER for a null ppv;
// REGDB_E_CLASSNOTREG when the class is nowhere registered;
// CLASS_E_CLASSNOTAVAILABLE when the plug-in has no such class;
// HRESULT_WIN32_FILE_NOT_FOUND when the registered shared object is gone;
// E_FAIL when it cannot be loaded or has no DllGetClassObject; or the
// factory's own result (E_NOINTERFACE, E_OUTOFMEMORY, CLASS_E_NOAGGREGATION).
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** ppv);
// The class object (normally IID_IClassFactory) of a class.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD clsctx, void* reserved, REFIID riid, void** ppv);
// Unloads every loaded plug-in whose DllCanUnloadNow has answered S_OK at
// every look for at least unloadDelayMs (the first look starts the time; 0
// unloads at once). The delay covers a thread that is still returning from
// the Release that destroyed the plug-in's last object.
void CoFreeUnusedLibrariesEx(DWORD unloadDelayMs, DWORD reserved);
inline constexpr DWORD kDefaultUnloadDelayMs = 2000;
// CoFreeUnusedLibrariesEx with the default delay.
void CoFreeUnusedLibraries();

// Task memory: what media types and strings handed between modules are
// allocated with. Plain malloc/free underneath, so any module may free what
// another allocated. CoTaskMemFree(nullptr) does nothing.
void* CoTaskMemAlloc(std::size_t size);
void* CoTaskMemRealloc(void* p, std::size_t size);
void CoTaskMemFree(void* p);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into a buffer of cchMax characters
// (39 needed with the terminator); returns the characters written including
// the terminator, 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, char16_t* buffer, int cchMax);
// Parses a CLSID text with braces; E_POINTER for null arguments,
// E_INVALIDARG (and GUID_NULL in *clsid) for a malformed text.
HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid);
// Allocates the text with CoTaskMemAlloc; the caller frees it.
HRESULT StringFromCLSID(REFCLSID clsid, char16_t** text);

namespace com {
// Number of plug-ins the runtime of this module holds loaded (tests).
std::size_t LoadedLibraryCount();
}  // namespace com
