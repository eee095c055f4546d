/*
 * Implements the tone and pattern test sources. CTestSource holds the format settings and its
 * single CTestSourcePin, which fills samples on the CSourceStream worker thread. The pin's seeking
 * values (start, stop and rate from CSourceSeeking) and its per-segment sample counter are kept
 * under sharedState_. OnThreadStartPlay resets the counter and sends a new segment, and FillBuffer
 * derives each sample's times and contents from that counter. Seeks and rate changes flush and
 * restart the worker. Format setters are refused once the pin is connected, and SetDuration is
 * refused unless the filter is stopped.
 */
#include "platform/dshow/TestSource.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/dshow/MediaGuids.h"
#include "platform/dshow/PlatformFilters.h"

namespace {
// Duration used for an endless stream; at a quarter of the int64 range, sums of two such times,
// such as segStart + start in FillBuffer, stay below the limit.
constexpr REFERENCE_TIME kEndless = INT64_MAX / 4;
}

CTestSourcePin::CTestSourcePin(CTestSource* filter, HRESULT* phr)
    : CSourceStream("Test source pin", phr, filter, u"Output"), CSourceSeeking(&sharedState_), source_(filter) {
    // Until SetDuration is called, the stream has no end.
    m_rtDuration = m_rtStop = kEndless;
    m_dwSeekingCaps |= AM_SEEKING_Source;
}

HRESULT CTestSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IMediaSeeking is answered by the CSourceSeeking base; every other interface goes to the pin.
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

void CTestSourcePin::ApplyDuration(REFERENCE_TIME duration) {
    CAutoLock lock(&sharedState_);
    // A duration of 0 means endless. A start past the new stop is reset to 0, so a shortened
    // stream still plays from its beginning.
    m_rtDuration = duration > 0 ? duration : kEndless;
    m_rtStop = m_rtDuration;
    if (m_rtStart > m_rtStop) m_rtStart = 0;
}

HRESULT CTestSourcePin::GetMediaType(CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    // Offers only the filter's current format, built from the settings at the time of the call.
    return pmt->Set(source_->MediaType());
}

HRESULT CTestSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    ALLOCATOR_PROPERTIES request = *props;
    const CMediaType& mt = CurrentMediaType();
    long size = 0;
    if (source_->kind() == CTestSource::Kind::Tone) {
        auto wfx = WaveFormatOf(mt);
        if (!wfx || wfx->nBlockAlign == 0) return E_UNEXPECTED;
        // Frames per buffer are rate × sample duration / UNITS, at least 1. At 44100 Hz and 20 ms
        // (200000 units), that is 882 frames, or 3528 bytes for 16-bit stereo.
        std::int64_t frames = std::max<std::int64_t>(1, std::int64_t(wfx->nSamplesPerSec) * source_->sampleDuration() / UNITS);
        size = static_cast<long>(frames * wfx->nBlockAlign);
        request.cBuffers = std::max<long>(request.cBuffers, 4);
    } else {
        // Video buffers take the connected type's sample size.
        size = static_cast<long>(mt.lSampleSize);
        request.cBuffers = std::max<long>(request.cBuffers, 2);
    }
    request.cbBuffer = std::max<long>(request.cbBuffer, size);
    request.cbAlign = std::max<long>(request.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // An allocator that grants less than one full sample is refused.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CTestSourcePin::OnThreadStartPlay() {
    REFERENCE_TIME start, stop;
    double rate;
    {
        CAutoLock lock(&sharedState_);
        // Each run counts from 0, so time stamps restart at the segment start and the first sample
        // is marked discontinuous. The values are copied under the lock and the segment is
        // delivered after releasing it.
        unitsInSegment_ = 0;
        discontinuity_ = true;
        start = m_rtStart;
        stop = m_rtStop;
        rate = m_dRateSeeking;
    }
    return DeliverNewSegment(start, stop, rate);
}

HRESULT CTestSourcePin::ChangeStart() {
    // Only a running worker is restarted. The flush around Stop lets a blocked delivery return,
    // and Pause starts processing again from the new start or rate.
    if (ThreadExists()) {
        // Restart the stream at the new position.
        DeliverBeginFlush();
        Stop();
        DeliverEndFlush();
        Pause();
    }
    return S_OK;
}

void CTestSourcePin::FillTone(BYTE* data, long frames, std::int64_t firstFrame) {
    auto wfx = WaveFormatOf(CurrentMediaType()).value_or(WAVEFORMATEX{});
    // Phase step per frame in radians is 2π·f/rate; for example, 440 Hz at 44100 Hz gives about
    // 0.0627.
    const double step = 2.0 * std::numbers::pi * source_->frequency() / wfx.nSamplesPerSec;
    const int bytes = wfx.wBitsPerSample / 8;
    for (long f = 0; f < frames; ++f) {
        const double v = 0.5 * std::sin(step * static_cast<double>(firstFrame + f));
        for (int c = 0; c < wfx.nChannels; ++c) {
            BYTE* p = data + (f * wfx.nChannels + c) * bytes;
            if (bytes == 1) {
                // 8-bit PCM is unsigned around 128 at half amplitude; v = 0.5 gives 128 + 64 =
                // 192.
                p[0] = static_cast<BYTE>(128 + std::lround(v * 127));
            } else {
                // Wider samples hold the 16-bit value in their first two bytes, and any further
                // bytes of the sample are zeroed.
                auto s = static_cast<std::int16_t>(std::lround(v * 32767));
                StoreU16(p, static_cast<std::uint16_t>(s));
                if (bytes > 2) std::memset(p + 2, 0, static_cast<std::size_t>(bytes - 2));
            }
        }
    }
}

void CTestSourcePin::FillPattern(BYTE* data, long size, std::int64_t frame) {
    // A colour that changes with every frame, and the frame number in front.
    const BYTE shade = static_cast<BYTE>(frame * 7);
    // Bytes cycle through shade, shade+40 and shade+80 by their position modulo 3.
    for (long i = 0; i < size; ++i) data[i] = static_cast<BYTE>(shade + (i % 3) * 40);
    // The frame number overwrites the first four pattern bytes whenever the buffer holds at least
    // four.
    if (size >= 4) StoreU32(data, static_cast<std::uint32_t>(frame));
}

HRESULT CTestSourcePin::FillBuffer(IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    REFERENCE_TIME segStart, segStop;
    std::int64_t index;
    bool discontinuity;
    double playRate;
    {
        // Takes a snapshot of the segment and counter. The flag is cleared here, so only the first
        // sample after a start or seek is marked discontinuous.
        CAutoLock lock(&sharedState_);
        segStart = m_rtStart;
        segStop = m_rtStop;
        playRate = m_dRateSeeking;
        index = unitsInSegment_;
        discontinuity = discontinuity_;
        discontinuity_ = false;
    }
    REFERENCE_TIME start = 0, stop = 0;
    long length = 0;
    if (source_->kind() == CTestSource::Kind::Tone) {
        auto wfx = WaveFormatOf(CurrentMediaType());
        if (!wfx || wfx->nBlockAlign == 0 || wfx->nSamplesPerSec == 0) return E_UNEXPECTED;
        const std::int64_t rate = wfx->nSamplesPerSec;
        long frames = sample->GetSize() / wfx->nBlockAlign;
        // Frames per sample are what fits in the buffer, capped at the configured sample duration
        // and never below 1.
        frames = static_cast<long>(std::min<std::int64_t>(frames, std::max<std::int64_t>(1, rate * source_->sampleDuration() / UNITS)));
        // Times are offsets from the segment start derived from the frame count, so they do not
        // drift; frame 882 at 44100 Hz starts at 882·10⁷/44100 = 200000.
        start = index * UNITS / rate;
        // S_FALSE tells the stream loop the segment has ended.
        if (segStart + start >= segStop) return S_FALSE;
        const REFERENCE_TIME left = segStop - segStart - start;
        // Frames left are rounded up and computed in 128 bits, since left × rate overflows int64
        // near kEndless. For example, 5000 units left at 44100 Hz gives ceil(22.05) = 23 frames.
        const __int128 framesLeft = (static_cast<__int128>(left) * rate + UNITS - 1) / UNITS;
        // The last sample shrinks to the remaining frames, at least one.
        if (framesLeft < frames) frames = std::max<long>(1, static_cast<long>(framesLeft));
        stop = (index + frames) * UNITS / rate;
        // Continuous phase across seeks: the phase follows the media position.
        FillTone(data, frames, static_cast<std::int64_t>(static_cast<__int128>(segStart) * rate / UNITS) + index);
        length = frames * wfx->nBlockAlign;
        index += frames;
    } else {
        auto vih = BitmapHeaderFromBlock(FORMAT_VideoInfo, FormatBytes(CurrentMediaType()));
        REFERENCE_TIME frameTime = 0;
        // AvgTimePerFrame is the 64-bit field at bytes 40 to 47 of VIDEOINFOHEADER, so it is read
        // only from a block of at least 48 bytes.
        if (CurrentMediaType().cbFormat >= 48) {
            ByteReader r(FormatBytes(CurrentMediaType()).subspan(40, 8));
            frameTime = r.I64();
        }
        if (!vih || frameTime <= 0) return E_UNEXPECTED;
        // Frame n of the segment spans n·frameTime to (n+1)·frameTime.
        start = index * frameTime;
        if (segStart + start >= segStop) return S_FALSE;
        stop = start + frameTime;
        // The data length is the image size, clipped to the buffer.
        length = std::min<long>(sample->GetSize(), static_cast<long>(vih->biSizeImage));
        // The pattern's frame number counts from media time 0; a seek to 1 s at 25 fps (frameTime
        // 400000) starts at frame 25.
        FillPattern(data, length, (segStart + start) / frameTime);
        index += 1;
        sample->SetSyncPoint(TRUE);
    }
    sample->SetActualDataLength(length);
    // Media times are absolute positions, while the stream times below are relative to the
    // segment.
    LONGLONG mediaStart = segStart + start, mediaStop = segStart + stop;
    sample->SetMediaTime(&mediaStart, &mediaStop);
    // Stream times play the segment at its rate.
    start = std::llround(static_cast<double>(start) / playRate);
    stop = std::llround(static_cast<double>(stop) / playRate);
    sample->SetTime(&start, &stop);
    // Every tone sample is a sync point; video sets the flag above.
    if (source_->kind() == CTestSource::Kind::Tone) sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(discontinuity);
    {
        CAutoLock lock(&sharedState_);
        unitsInSegment_ = index;
    }
    // Counts samples filled successfully; read without a lock through GetSamplesDelivered.
    ++delivered_;
    return S_OK;
}

CTestSource::CTestSource(Kind kind, IUnknown* outer, HRESULT* phr)
    : CSource(kind == Kind::Tone ? "Test tone source" : "Test pattern source", outer,
              kind == Kind::Tone ? CLSID_TestToneSource : CLSID_TestPatternSource, phr),
      kind_(kind), wfx_(MakePcmWaveFormat(44100, 2, 16)) {
    // A failure to create the pin is reported only through phr.
    pin_ = new (std::nothrow) CTestSourcePin(this, phr);
    if (!pin_ && phr) *phr = E_OUTOFMEMORY;
}

CUnknown* CTestSource::CreateTone(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CTestSource(Kind::Tone, outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

CUnknown* CTestSource::CreatePattern(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CTestSource(Kind::Pattern, outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

HRESULT CTestSource::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_ITestSource) return GetInterface(static_cast<ITestSource*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

const AMOVIESETUP_FILTER* CTestSource::GetSetupData() {
    return kind_ == Kind::Tone ? &g_TestToneSetup : &g_TestPatternSetup;
}

CMediaType CTestSource::MediaType() const {
    // m_cStateLock guards the format fields the setters write; the const_cast lets this const
    // method take it.
    CAutoLock lock(const_cast<CCritSec*>(&m_cStateLock));
    if (kind_ == Kind::Tone) return MakeAudioType(wfx_);
    return MakeRgbVideoType(width_, height_, bitCount_, frameTime_);
}

HRESULT CTestSource::SetToneFormat(DWORD samplesPerSec, WORD channels, WORD bitsPerSample, double frequencyHz) {
    if (kind_ != Kind::Tone) return E_UNEXPECTED;
    // Accepts rates 1 to 384000, 1 to 8 channels, 8, 16, 24 or 32 bits, and a positive frequency;
    // !(frequencyHz > 0) also rejects NaN.
    if (samplesPerSec == 0 || samplesPerSec > 384000 || channels == 0 || channels > 8 ||
        (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32) || !(frequencyHz > 0))
        return E_INVALIDARG;
    CAutoLock lock(&m_cStateLock);
    // Refused while connected, because the connection's media type was built from the old values.
    if (pin_ && pin_->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    wfx_ = MakePcmWaveFormat(samplesPerSec, channels, bitsPerSample);
    frequency_ = frequencyHz;
    return S_OK;
}

HRESULT CTestSource::SetPatternFormat(LONG width, LONG height, WORD bitCount, REFERENCE_TIME avgTimePerFrame) {
    if (kind_ != Kind::Pattern) return E_UNEXPECTED;
    if (width <= 0 || width > 4096 || height <= 0 || height > 4096 || (bitCount != 24 && bitCount != 32) || avgTimePerFrame <= 0)
        return E_INVALIDARG;
    CAutoLock lock(&m_cStateLock);
    if (pin_ && pin_->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    width_ = width;
    height_ = height;
    bitCount_ = bitCount;
    frameTime_ = avgTimePerFrame;
    return S_OK;
}

HRESULT CTestSource::SetDuration(REFERENCE_TIME duration) {
    if (duration < 0) return E_INVALIDARG;
    CAutoLock lock(&m_cStateLock);
    // ApplyDuration changes the seeking stop, so this waits for a stopped filter.
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    if (pin_) pin_->ApplyDuration(duration);
    return S_OK;
}

HRESULT CTestSource::SetSampleDuration(REFERENCE_TIME duration) {
    // Allowed range is 1 ms to 10 s.
    if (duration < MILLISECONDS || duration > 10 * UNITS) return E_INVALIDARG;
    CAutoLock lock(&m_cStateLock);
    if (pin_ && pin_->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    sampleDuration_ = duration;
    return S_OK;
}

HRESULT CTestSource::GetSamplesDelivered(long* count) {
    if (!count) return E_POINTER;
    *count = pin_ ? pin_->Delivered() : 0;
    return S_OK;
}
