// The test plug-in's classes and its counter interface.
#pragma once
#include "platform/com/Unknown.h"

// {5E0C1A52-7B3D-4F0E-9A61-2C7D8E4B9F10}
inline constexpr CLSID CLSID_LxTestFilter = MakeGuid(0x5E0C1A52, 0x7B3D, 0x4F0E, 0x9A, 0x61, 0x2C, 0x7D, 0x8E, 0x4B, 0x9F, 0x10);
// A class that is registered but whose creation function is not built.
// {5E0C1A53-7B3D-4F0E-9A61-2C7D8E4B9F10}
inline constexpr CLSID CLSID_LxTestUnbuilt = MakeGuid(0x5E0C1A53, 0x7B3D, 0x4F0E, 0x9A, 0x61, 0x2C, 0x7D, 0x8E, 0x4B, 0x9F, 0x10);
// {5E0C1A54-7B3D-4F0E-9A61-2C7D8E4B9F10}
inline constexpr IID IID_ITestCounter = MakeGuid(0x5E0C1A54, 0x7B3D, 0x4F0E, 0x9A, 0x61, 0x2C, 0x7D, 0x8E, 0x4B, 0x9F, 0x10);

struct ITestCounter : IUnknown {
    virtual HRESULT Add(int n) = 0;
    virtual HRESULT Get(int* value) = 0;
    // Creates an object with CoCreateInstance from inside the plug-in.
    virtual HRESULT CreateByClsid(REFCLSID clsid, IUnknown** out) = 0;
    // The plug-in's own object count.
    virtual HRESULT ModuleObjectCount(long* count) = 0;

protected:
    ~ITestCounter() = default;
};
LX_DECLARE_IID(ITestCounter, IID_ITestCounter);
