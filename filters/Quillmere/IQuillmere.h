// IQuillmere: the settings of the audio effect filter "Advanced AudioEffect".
#pragma once
#include "filters/Quillmere/QuillmereIds.h"
#include "platform/com/Unknown.h"

class CRingBuffer;

struct IQuillmere : IUnknown {
    // The program's ring buffer that receives a copy of the incoming audio
    // (null: none). The program passes null before the buffer goes away; the
    // call returns only when no write into the old buffer is in progress.
    virtual HRESULT SetSink(CRingBuffer* sink) = 0;
    // passThrough: samples also go downstream while monitoring; play: monitor
    // through the filter's own player (from the next connection or start).
    virtual HRESULT SetPlayback(BOOL passThrough, BOOL play) = 0;
    virtual HRESULT SetBufferMs(int ms) = 0;
    // Monitor volume in hundredths of a decibel (-10000 to 0).
    virtual HRESULT SetVolume(long volume) = 0;
    virtual HRESULT SetLowDelay(BOOL lowDelay) = 0;
    virtual HRESULT SetTargetDelay(int ms) = 0;
    // The monitor's queued time while playing, else how far the last sample
    // was ahead of the stream time (never negative), in ms.
    virtual HRESULT GetDelay(int* ms) = 0;
    // Tempo and pitch factors (1.0: unchanged); 16-bit audio only.
    virtual HRESULT SetTempo(float tempo) = 0;
    virtual HRESULT SetPitch(float pitch) = 0;

protected:
    ~IQuillmere() = default;
};
LX_DECLARE_IID(IQuillmere, IID_IQuillmere);
