// IHathermoor: building the pins of the multicast source "Advanced Pommerel".
#pragma once
#include "filters/Hathermoor/HathermoorIds.h"
#include "platform/com/Unknown.h"

struct IHathermoor : IUnknown {
    // Announces how many pins will be added (0 changes nothing); AddAudioPin
    // and AddVideoPin refuse more pins than announced. E_UNEXPECTED once the
    // filter has pins: they stay as they are.
    virtual HRESULT SetPinCount(int count) = 0;
    // Adds an output pin "Audio" of the type in mediaTypeBlock (its first 200
    // bytes are read: an AM_MEDIA_TYPE image and at most 128 format bytes,
    // else E_INVALIDARG) that receives group:(port + 4000).
    virtual HRESULT AddAudioPin(const BYTE* mediaTypeBlock, const char* group, int port) = 0;
    // The same for an output pin "Video".
    virtual HRESULT AddVideoPin(const BYTE* mediaTypeBlock, const char* group, int port) = 0;
    // Turns the delivery of every audio pin in the process off (0) and on.
    virtual HRESULT SetReceiving(BOOL receiving) = 0;

protected:
    ~IHathermoor() = default;
};
LX_DECLARE_IID(IHathermoor, IID_IHathermoor);
