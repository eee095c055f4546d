/*
 * Implements the sample grabber filter. A sample enters through Receive, which applies one-shot
 * mode around the in-place base class. The base class then calls Transform, which copies the bytes
 * when buffering is on and passes the sample, or its bytes, to the registered callback. The
 * ISampleGrabber setters change the accepted type, one-shot mode, buffering and the callback under
 * mutex_, which the streaming thread also takes. StartStreaming re-arms one-shot mode for each new
 * run.
 */
#include "platform/dshow/SampleGrabber.h"

#include <cstring>

#include "platform/dshow/PlatformFilters.h"

CSampleGrabber::CSampleGrabber(IUnknown* outer, HRESULT* phr)
    : CTransInPlaceFilter("Sample grabber", outer, CLSID_SampleGrabber, phr, false) {}

// Drops the reference that SetCallback added.
CSampleGrabber::~CSampleGrabber() {
    if (callback_) callback_->Release();
}

// With nothrow allocation, a failure sets *phr only when phr is given and returns null.
CUnknown* CSampleGrabber::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CSampleGrabber(outer, phr);
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

HRESULT CSampleGrabber::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_ISampleGrabber) return GetInterface(static_cast<ISampleGrabber*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

const AMOVIESETUP_FILTER* CSampleGrabber::GetSetupData() { return &g_SampleGrabberSetup; }

HRESULT CSampleGrabber::CheckInputType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    std::lock_guard lock(mutex_);
    return pmt->MatchesPartial(&accepted_) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CSampleGrabber::StartStreaming() {
    std::lock_guard lock(mutex_);
    oneShotDone_ = false;
    return S_OK;
}

// mutex_ is released before the base Receive runs. A callback that calls back into ISampleGrabber
// therefore does not take the same mutex twice.
HRESULT CSampleGrabber::Receive(IMediaSample* sample) {
    {
        std::lock_guard lock(mutex_);
        // Once the one sample of one-shot mode has passed, later samples are dropped with S_FALSE
        // until StartStreaming clears oneShotDone_.
        if (oneShot_ && oneShotDone_) return S_FALSE;
    }
    HRESULT hr = CTransInPlaceFilter::Receive(sample);
    bool endNow = false;
    {
        std::lock_guard lock(mutex_);
        // Only the first sample after StartStreaming sets the flag. End of stream is therefore
        // sent once, outside the lock.
        if (oneShot_ && !oneShotDone_) {
            oneShotDone_ = true;
            endNow = true;
        }
    }
    if (endNow) m_pOutput->DeliverEndOfStream();
    return hr;
}

// The callback gets its own AddRef under the lock, so a SetCallback that replaces it during the
// call cannot free it. The call itself runs unlocked.
HRESULT CSampleGrabber::Transform(IMediaSample* sample) {
    ISampleGrabberCB* callback = nullptr;
    long kind = 0;
    {
        std::lock_guard lock(mutex_);
        if (bufferSamples_) {
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            long length = sample->GetActualDataLength();
            // A negative length is clamped to 0, which leaves an empty buffer while haveBuffer_ is
            // still set.
            lastBuffer_.assign(data, data + std::max<long>(0, length));
            haveBuffer_ = true;
        }
        callback = callback_;
        if (callback) callback->AddRef();
        kind = callbackKind_;
    }
    if (callback) {
        REFERENCE_TIME start = 0, stop = 0;
        sample->GetTime(&start, &stop);
        // Only the start time is reported. The callback's result is ignored, and Transform returns
        // S_OK in every case.
        double seconds = static_cast<double>(start) / UNITS;
        if (kind == 0) {
            callback->SampleCB(seconds, sample);
        } else {
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            callback->BufferCB(seconds, data, sample->GetActualDataLength());
        }
        callback->Release();
    }
    return S_OK;
}

HRESULT CSampleGrabber::SetOneShot(BOOL oneShot) {
    std::lock_guard lock(mutex_);
    oneShot_ = oneShot != FALSE;
    return S_OK;
}

HRESULT CSampleGrabber::SetMediaType(const AM_MEDIA_TYPE* pmt) {
    std::lock_guard lock(mutex_);
    if (!pmt) accepted_ = CMediaType();
    else accepted_ = *pmt;
    return S_OK;
}

HRESULT CSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CTransInPlaceInputPin* in = InputPin();
    if (!in->IsConnected()) return VFW_E_NOT_CONNECTED;
    return CopyMediaType(pmt, &in->CurrentMediaType());
}

HRESULT CSampleGrabber::SetBufferSamples(BOOL buffer) {
    std::lock_guard lock(mutex_);
    bufferSamples_ = buffer != FALSE;
    return S_OK;
}

// Two-step use: with a 4096-byte last sample, a call with a null buffer sets *size to 4096. A call
// with *size 4000 then gets E_OUTOFMEMORY, and one with *size 4096 gets the copy. Buffering off
// gives E_INVALIDARG, and no sample yet gives VFW_E_WRONG_STATE.
HRESULT CSampleGrabber::GetCurrentBuffer(long* size, long* buffer) {
    if (!size) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (!bufferSamples_) return E_INVALIDARG;
    if (!haveBuffer_) return VFW_E_WRONG_STATE;
    const long have = static_cast<long>(lastBuffer_.size());
    if (!buffer) {
        *size = have;
        return S_OK;
    }
    if (*size < have) return E_OUTOFMEMORY;
    std::memcpy(buffer, lastBuffer_.data(), lastBuffer_.size());
    *size = have;
    return S_OK;
}

HRESULT CSampleGrabber::GetCurrentSample(IMediaSample**) { return E_NOTIMPL; }

// which is checked before any state changes. The new callback is AddRef'd before the old one is
// released, so passing the current callback again cannot free it. A null callback clears it.
HRESULT CSampleGrabber::SetCallback(ISampleGrabberCB* callback, long which) {
    if (which != 0 && which != 1) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (callback) callback->AddRef();
    if (callback_) callback_->Release();
    callback_ = callback;
    callbackKind_ = which;
    return S_OK;
}
