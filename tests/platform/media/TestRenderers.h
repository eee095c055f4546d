// Renderers for tests: they keep what reaches them. CPcmCatcher takes 16-bit
// PCM, CRgbCatcher RGB24/RGB32 frames. Each can be told to accept only its
// type so that intelligent connection puts decoders in front of it.
#pragma once
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/com/InProcessClasses.h"
#include "platform/dshow/BaseRenderer.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/MediaGuids.h"

// Two test renderers record what a graph delivers to them. CPcmCatcher appends 16-bit PCM bytes
// and sample times, and CRgbCatcher keeps only the latest RGB24 or RGB32 frame and a frame count.
// Each one checks the offered type in CheckMediaType and stores the format in SetMediaType.
// DoRenderSample then adds or replaces data under the same mutex that the test thread's accessors
// take. The testrenderers namespace describes both as filters with one input pin each and
// registers them as in-process classes, so graph building can choose them.
LX_IID(CLSID_PcmCatcher, 0x6A1D0F01, 0x2B44, 0x4F3A, 0x81, 0x0C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01);
LX_IID(CLSID_RgbCatcher, 0x6A1D0F02, 0x2B44, 0x4F3A, 0x81, 0x0C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01);

class CPcmCatcher : public CBaseRenderer {
public:
    explicit CPcmCatcher(HRESULT* phr) : CBaseRenderer(CLSID_PcmCatcher, "PCM catcher", nullptr, phr) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        // WaveFormatOf can return null, so the condition tests it before reading wBitsPerSample.
        auto wfx = WaveFormatOf(*mt);
        if (mt->majortype != MEDIATYPE_Audio || mt->subtype != MEDIASUBTYPE_PCM || !wfx || wfx->wBitsPerSample != 16)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    HRESULT SetMediaType(const CMediaType* mt) override {
        std::lock_guard lock(mutex_);
        // This dereferences without a null check, so it relies on the type having passed
        // CheckMediaType first.
        format_ = *WaveFormatOf(*mt);
        return S_OK;
    }
    HRESULT DoRenderSample(IMediaSample* sample) override {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        REFERENCE_TIME start = 0, stop = 0;
        // A sample without times still adds its bytes but leaves the time fields unchanged.
        const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
        // The lock is taken only after the sample has been queried, so it guards just the shared
        // members.
        std::lock_guard lock(mutex_);
        bytes_.insert(bytes_.end(), data, data + sample->GetActualDataLength());
        if (timed) {
            // The check on starts_ stops a later sample from overwriting a negative first start.
            // For example, a first sample at -5 sets firstStart_ to -5, and the next sample finds
            // starts_ non-empty and leaves it alone.
            if (firstStart_ < 0 && starts_.empty()) firstStart_ = start;
            // This is the stop time of the most recent timed sample, not the largest one seen.
            lastStop_ = stop;
            starts_.push_back(start);
        }
        return S_OK;
    }
    WAVEFORMATEX Format() const {
        std::lock_guard lock(mutex_);
        return format_;
    }
    std::vector<std::uint8_t> Bytes() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    REFERENCE_TIME FirstStart() const {
        std::lock_guard lock(mutex_);
        return firstStart_;
    }
    REFERENCE_TIME LastStop() const {
        std::lock_guard lock(mutex_);
        return lastStop_;
    }
    // This returns to the constructed state except for format_, which keeps the connected type for
    // Seconds and Frequency.
    void Clear() {
        std::lock_guard lock(mutex_);
        bytes_.clear();
        starts_.clear();
        firstStart_ = -1;
        lastStop_ = 0;
    }
    // Seconds of audio received.
    double Seconds() const {
        std::lock_guard lock(mutex_);
        // Before a connection the rate is zero, so this returns 0 rather than dividing. For
        // example, 176400 bytes at 176400 bytes per second gives 1.0 s.
        if (!format_.nAvgBytesPerSec) return 0;
        return double(bytes_.size()) / format_.nAvgBytesPerSec;
    }
    // Frequency of channel 0 from its rising zero crossings.
    double Frequency() const {
        std::lock_guard lock(mutex_);
        if (format_.nBlockAlign == 0) return 0;
        // Only whole blocks count, so a trailing partial block is ignored.
        const std::size_t frames = bytes_.size() / format_.nBlockAlign;
        int crossings = 0;
        std::size_t firstCross = 0, lastCross = 0;
        // Rising crossings with hysteresis, so codec noise near 0 does not count.
        bool low = false;
        for (std::size_t i = 0; i < frames; ++i) {
            // This reads channel 0 as a little-endian sample from the first two bytes of each
            // block. The int16 cast restores the sign.
            std::int16_t v = static_cast<std::int16_t>(bytes_[i * format_.nBlockAlign] | bytes_[i * format_.nBlockAlign + 1] << 8);
            if (v < -2000) low = true;
            if (low && v > 2000) {
                low = false;
                if (crossings == 0) firstCross = i;
                lastCross = i;
                ++crossings;
            }
        }
        // At least two crossings are needed to measure one period.
        if (crossings < 2) return 0;
        // For example, 441 crossings from frame 0 to frame 44000 at 44100 Hz give 440 * 44100 /
        // 44000 = 441 Hz.
        return double(crossings - 1) * format_.nSamplesPerSec / double(lastCross - firstCross);
    }

private:
    // The mutex is mutable so that the const accessors can lock it.
    mutable std::mutex mutex_;
    WAVEFORMATEX format_{};
    std::vector<std::uint8_t> bytes_;
    std::vector<REFERENCE_TIME> starts_;
    // The value -1 means that no timed sample has arrived since construction or Clear.
    REFERENCE_TIME firstStart_ = -1;
    REFERENCE_TIME lastStop_ = 0;
};

class CRgbCatcher : public CBaseRenderer {
public:
    explicit CRgbCatcher(HRESULT* phr) : CBaseRenderer(CLSID_RgbCatcher, "RGB catcher", nullptr, phr) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        if (mt->majortype != MEDIATYPE_Video || (mt->subtype != MEDIASUBTYPE_RGB24 && mt->subtype != MEDIASUBTYPE_RGB32))
            return VFW_E_TYPE_NOT_ACCEPTED;
        // A type is accepted only if a bitmap header can be read from its format block, which
        // SetMediaType then dereferences.
        return BitmapHeaderFromBlock(mt->formattype, FormatBytes(*mt)) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT SetMediaType(const CMediaType* mt) override {
        std::lock_guard lock(mutex_);
        header_ = *BitmapHeaderFromBlock(mt->formattype, FormatBytes(*mt));
        return S_OK;
    }
    HRESULT DoRenderSample(IMediaSample* sample) override {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::lock_guard lock(mutex_);
        // assign replaces the buffer, so only the last frame is kept while frames_ counts every
        // frame.
        last_.assign(data, data + sample->GetActualDataLength());
        ++frames_;
        return S_OK;
    }
    BITMAPINFOHEADER Header() const {
        std::lock_guard lock(mutex_);
        return header_;
    }
    std::vector<std::uint8_t> LastFrame() const {
        std::lock_guard lock(mutex_);
        return last_;
    }
    int Frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    mutable std::mutex mutex_;
    BITMAPINFOHEADER header_{};
    std::vector<std::uint8_t> last_;
    int frames_ = 0;
};

// The catchers as registered renderers of normal merit, so that Render and
// RenderFile find them as they would find the sound and video renderers.
namespace testrenderers {

// The factories ignore the outer unknown and pass phr on to the base renderer.
inline CUnknown* CreatePcm(IUnknown*, HRESULT* phr) { return new CPcmCatcher(phr); }
inline CUnknown* CreateRgb(IUnknown*, HRESULT* phr) { return new CRgbCatcher(phr); }

inline const AMOVIESETUP_MEDIATYPE kPcmType{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
// Registration advertises only RGB24, although CheckMediaType also accepts RGB32 when a connection
// offers it.
inline const AMOVIESETUP_MEDIATYPE kRgbType{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
inline const AMOVIESETUP_PIN kPcmPins[] = {{u"In", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kPcmType}};
inline const AMOVIESETUP_PIN kRgbPins[] = {{u"In", TRUE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, &kRgbType}};
inline const AMOVIESETUP_FILTER kPcmSetup{&CLSID_PcmCatcher, u"Test Audio Renderer", MERIT_NORMAL, 1, kPcmPins};
inline const AMOVIESETUP_FILTER kRgbSetup{&CLSID_RgbCatcher, u"Test Video Renderer", MERIT_NORMAL, 1, kRgbPins};
// Each entry pairs a CLSID with its creator and setup data. The count passed in Register must
// match the size of this table.
inline CFactoryTemplate kTemplates[] = {
    {u"Test Audio Renderer", &CLSID_PcmCatcher, CreatePcm, nullptr, &kPcmSetup},
    {u"Test Video Renderer", &CLSID_RgbCatcher, CreateRgb, nullptr, &kRgbSetup},
};

inline void Register() { com::RegisterInProcessClasses(kTemplates, 2); }

}  // namespace testrenderers
