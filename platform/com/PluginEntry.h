// The frame of a plug-in shared object: the module defines its template table
//
//     CFactoryTemplate g_Templates[] = { {u"Name", &CLSID_X, CX::CreateInstance, nullptr, &sudX} };
//     int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
//
// and links the lx_com_plugin object library (lx_add_filter_plugin does),
// which supplies the four exported entry points below from that table.
#pragma once
#include <string>

#include "platform/com/FactoryTemplate.h"

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

#define LX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// Registers (TRUE) or unregisters (FALSE) every class of g_Templates: the
// server keys "CLSID\{clsid}" (name, InprocServer32 = this module's path,
// ThreadingModel "Both") and, for templates with filter setup data, the
// filter record in the template's category. One registry transaction.
HRESULT AMovieDllRegisterServer2(BOOL doRegister);

// Path of the shared object this code is linked into.
std::string PluginModulePath();

LX_PLUGIN_EXPORT HRESULT DllRegisterServer();
LX_PLUGIN_EXPORT HRESULT DllUnregisterServer();
// E_POINTER for a null ppv; CLASS_E_CLASSNOTAVAILABLE for a CLSID that is not
// in the table or whose creation function is not there yet; E_NOINTERFACE
// for an riid other than IID_IUnknown and IID_IClassFactory.
LX_PLUGIN_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// S_OK when no object and no lock of this module is alive, else S_FALSE.
LX_PLUGIN_EXPORT HRESULT DllCanUnloadNow();

// Signatures for the loader.
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using PFN_DllCanUnloadNow = HRESULT (*)();
