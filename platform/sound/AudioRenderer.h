// The audio renderer: plays PCM through an ALSA playback device (the device
// its moniker names, else the default device set from the settings, else
// "default"). It offers IBasicAudio (volume in hundredths of a decibel,
// -10000 silent, and balance, applied to the samples) and is the graph's
// reference clock: while sound is queued in the device the clock follows the
// play cursor, otherwise it runs on with the system clock, never backwards.
// Samples are written as soon as they arrive (the device paces the stream);
// end of stream completes once the device has played everything out.
// Without a device that can play the format the pin does not connect
// (VFW_E_NO_AUDIO_HARDWARE), so a graph renders the rest without sound.
#pragma once
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dshow/BaseReferenceClock.h"
#include "platform/dshow/BaseRenderer.h"
#include "platform/sound/AlsaPcm.h"

// {79376820-07D0-11CF-A24D-0020AFD79767}
LX_IID(CLSID_DSoundRender, 0x79376820, 0x07D0, 0x11CF, 0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67);

namespace sound {

// The playback device renderers made by class id use (from the settings).
void SetDefaultPlaybackDevice(std::string device);
std::string DefaultPlaybackDevice();

class CAudioRenderer;

// The renderer's clock, part of the renderer object (its IReferenceClock).
class CAudioRendererClock final : public CBaseReferenceClock {
public:
    CAudioRendererClock(CAudioRenderer* renderer, IUnknown* outer, HRESULT* phr);
    ~CAudioRendererClock() override;

protected:
    REFERENCE_TIME GetPrivateTime() override;

private:
    CAudioRenderer* renderer_;
};

class CAudioRenderer : public CBaseRenderer, public IBasicAudio {
public:
    // device empty: DefaultPlaybackDevice() at each start.
    CAudioRenderer(std::string device, IUnknown* outer, HRESULT* phr);
    ~CAudioRenderer() override;
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    // Refuses the connection when the device cannot play the format, so a
    // graph without a sound device renders the rest and leaves the audio out.
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT Pause() override;
    HRESULT Stop() override;

    // IBasicAudio
    HRESULT put_Volume(long volume) override;
    HRESULT get_Volume(long* volume) override;
    HRESULT put_Balance(long balance) override;
    HRESULT get_Balance(long* balance) override;

    // The clock's time: the play cursor while sound is queued, else the system clock.
    REFERENCE_TIME ClockTime();

    // Text of the last open failure ("device busy", ...), empty when none.
    std::string LastError() const;
    // Frames written to the device since the last start.
    std::uint64_t FramesWritten();

private:
    bool ShouldStop();
    void ApplyGain(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out, const WAVEFORMATEX& wfx);
    REFERENCE_TIME ClockTimeLocked();

    std::string device_;
    WAVEFORMATEX wfx_{};
    std::atomic<long> volume_{0};
    std::atomic<long> balance_{0};
    std::vector<std::uint8_t> scaled_;  // streaming thread only

    std::mutex pcmMutex_;  // pcm_ and the clock fields
    std::unique_ptr<AlsaPcm> pcm_;
    std::string lastError_;
    REFERENCE_TIME lastTime_ = 0;
    REFERENCE_TIME lastSystem_ = 0;
    REFERENCE_TIME deviceBase_ = 0;  // clock time at which the device's played frames count from
    bool deviceMode_ = false;

    std::unique_ptr<CAudioRendererClock> clock_;
};

extern const AMOVIESETUP_FILTER g_AudioRendererSetup;

}  // namespace sound
