// IMarrowick: the settings of the audio grab filter "Advanced Kestrune".
#pragma once
#include "filters/Marrowick/MarrowickIds.h"
#include "platform/com/Unknown.h"

class CRingBuffer;

struct IMarrowick : IUnknown {
    // The program's ring buffer that receives every sample's bytes (null:
    // none). The program passes null before the buffer goes away; the call
    // returns only when no write into the old buffer is in progress.
    virtual HRESULT SetSink(CRingBuffer* sink) = 0;
    // Records to a WAV file at path, in the connected format: the file is
    // created at once when the format is known, else when it becomes known.
    virtual HRESULT StartRecord(const char16_t* path) = 0;
    // Moves the recording's write position to byteOffset from the data start.
    virtual HRESULT SeekRecord(int byteOffset) = 0;
    // While non-zero, every sample is appended to the recording.
    virtual HRESULT SetRecording(BYTE recording) = 0;
    // Closes the recording (its sizes written).
    virtual HRESULT CloseRecord() = 0;
    // passThrough: samples also go downstream while monitoring; play: monitor
    // through the filter's own player (from the next connection or start).
    virtual HRESULT SetPlayback(BOOL passThrough, BOOL play) = 0;
    virtual HRESULT SetBufferMs(int ms) = 0;
    // Monitor volume in hundredths of a decibel (-10000 to 0).
    virtual HRESULT SetVolume(long volume) = 0;
    virtual HRESULT SetLowDelay(BOOL lowDelay) = 0;
    virtual HRESULT SetTargetDelay(int ms) = 0;

protected:
    ~IMarrowick() = default;
};
LX_DECLARE_IID(IMarrowick, IID_IMarrowick);
