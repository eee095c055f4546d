/*
 * A pin tee that copies one input stream to many outputs. The input pin passes each sample, end of
 * stream, flush and new segment on to every output that is connected at that moment. Output pins
 * can connect only while the input is connected, and they accept only the input's current type.
 * Each successful output connection adds a fresh free pin. An output either shares the input's
 * allocator read-only or gets copies in its own buffers. m_Lock guards the pin list, and
 * m_ReceiveLock serializes Receive with EndOfStream.
 */
#include "platform/dshow/InfTee.h"

#include <cstring>

#include "platform/dshow/PlatformFilters.h"

// The tee's m_Lock doubles as the pin lock, so the input pin, the output pins and the filter all
// serialize on one critical section.
CTeeInputPin::CTeeInputPin(CInfTee* tee, HRESULT* phr)
    : CBaseInputPin("Tee input pin", tee, &tee->m_Lock, phr, u"Input"), tee_(tee) {}

// When no output is connected, every type passes. Otherwise each downstream peer must answer S_OK
// exactly, and S_FALSE from any one of them rejects the type.
HRESULT CTeeInputPin::CheckMediaType(const CMediaType* pmt) {
    // Every connected output must accept the type too.
    for (CTeeOutputPin* out : tee_->ConnectedOutputs())
        if (out->GetConnected()->QueryAccept(pmt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CTeeInputPin::Receive(IMediaSample* sample) {
    // The lock is held across delivery to all outputs, so an end of stream cannot slip in between
    // two branches of one sample.
    CAutoLock lock(&tee_->m_ReceiveLock);
    // The base class rejects samples while stopped or flushing, and such a result is returned
    // before any output sees the sample.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    bool anyDelivered = false;
    // ConnectedOutputs returns a snapshot taken under m_Lock, so the delivery loop itself runs
    // without m_Lock.
    for (CTeeOutputPin* out : tee_->ConnectedOutputs()) {
        // A failing branch does not stop delivery to the others. With three outputs where one
        // returns S_FALSE and two return S_OK, the result is S_OK. Only when all of them fail does
        // upstream get S_FALSE.
        if (out->DeliverShared(sample) == S_OK) anyDelivered = true;
    }
    // The stream goes on while at least one branch takes samples.
    return anyDelivered || tee_->ConnectedOutputs().empty() ? S_OK : S_FALSE;
}

HRESULT CTeeInputPin::EndOfStream() {
    CAutoLock lock(&tee_->m_ReceiveLock);
    // End of stream is refused while the pin is not streaming or is flushing, as with Receive.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    for (CTeeOutputPin* out : tee_->ConnectedOutputs()) out->DeliverEndOfStream();
    return S_OK;
}

HRESULT CTeeInputPin::BeginFlush() {
    // The input starts flushing first, so it refuses new samples before the flush reaches
    // downstream.
    CBaseInputPin::BeginFlush();
    for (CTeeOutputPin* out : tee_->ConnectedOutputs()) out->DeliverBeginFlush();
    return S_OK;
}

HRESULT CTeeInputPin::EndFlush() {
    // The order is reversed from BeginFlush: downstream leaves the flush before the input accepts
    // samples again.
    for (CTeeOutputPin* out : tee_->ConnectedOutputs()) out->DeliverEndFlush();
    return CBaseInputPin::EndFlush();
}

HRESULT CTeeInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // The base pin records the segment before it is forwarded.
    CBasePin::NewSegment(start, stop, rate);
    for (CTeeOutputPin* out : tee_->ConnectedOutputs()) out->DeliverNewSegment(start, stop, rate);
    return S_OK;
}

namespace {
// Seeking of one tee output: upstream through the tee's input while this
// output is the first connected one, E_NOTIMPL for the others.
class CTeeSeeking : public CPosPassThru {
public:
    // The tee's input pin is the pin whose upstream peer serves every seeking call.
    CTeeSeeking(CTeeOutputPin* pin, CInfTee* tee, HRESULT* phr)
        : CPosPassThru("Tee output seeking", pin->GetOwner(), phr, tee->Input()), pin_(pin), tee_(tee) {}

protected:
    HRESULT GetPeerSeeking(IMediaSeeking** seeking) override {
        *seeking = nullptr;
        // SeekingOutput is evaluated on each call, so when the first connected output disconnects,
        // the next connected one takes over seeking.
        if (tee_->SeekingOutput() != pin_) return E_NOTIMPL;
        return CPosPassThru::GetPeerSeeking(seeking);
    }

private:
    CTeeOutputPin* pin_;
    CInfTee* tee_;
};
}  // namespace

// The name is the "OutputN" string built by EnsureFreeOutput.
CTeeOutputPin::CTeeOutputPin(CInfTee* tee, HRESULT* phr, LPCWSTR name)
    : CBaseOutputPin("Tee output pin", tee, &tee->m_Lock, phr, name), tee_(tee) {}

CTeeOutputPin::~CTeeOutputPin() = default;

HRESULT CTeeOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) {
        CAutoLock lock(&tee_->m_Lock);
        // The seeking object is created once per pin under m_Lock, so concurrent queries share one
        // instance, which seeking_ owns for the pin's lifetime.
        if (!seeking_) {
            HRESULT hr = S_OK;
            seeking_.reset(new (std::nothrow) CTeeSeeking(this, tee_, &hr));
            if (!seeking_) return E_OUTOFMEMORY;
        }
        return seeking_->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTeeOutputPin::CheckConnect(IPin* pin) {
    // Outputs derive their type from the input, so they refuse any connection until the input has
    // one.
    if (!tee_->Input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTeeOutputPin::CheckMediaType(const CMediaType* pmt) {
    if (!tee_->Input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    // Only a type equal to the input's current type passes.
    return *pmt == tee_->Input()->CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTeeOutputPin::GetMediaType(int position, CMediaType* pmt) {
    if (position < 0) return E_INVALIDARG;
    // Exactly one type is offered, at position 0, and none at all while the input is unconnected.
    if (position > 0 || !tee_->Input()->IsConnected()) return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(tee_->Input()->CurrentMediaType());
}

HRESULT CTeeOutputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    // Only a successful connection adds a pin, which keeps one unconnected output available.
    if (SUCCEEDED(hr)) tee_->EnsureFreeOutput();
    return hr;
}

HRESULT CTeeOutputPin::BreakConnect() {
    // The flag is cleared so that the next connection negotiates sharing anew.
    sharesInputBuffers_ = false;
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTeeOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    *allocator = nullptr;
    IMemAllocator* upstream = tee_->Input()->Allocator();
    // TRUE marks the upstream buffers read-only for the downstream pin. If it accepts them,
    // samples pass through without copying.
    if (upstream && SUCCEEDED(pin->NotifyAllocator(upstream, TRUE))) {
        // This reference is the one handed to the caller through *allocator.
        upstream->AddRef();
        *allocator = upstream;
        sharesInputBuffers_ = true;
        return S_OK;
    }
    sharesInputBuffers_ = false;
    // Otherwise the base negotiation picks a separate allocator, and DeliverShared will copy into
    // it.
    return CBaseOutputPin::DecideAllocator(pin, allocator);
}

HRESULT CTeeOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    ALLOCATOR_PROPERTIES request = *props;
    IMemAllocator* upstream = tee_->Input()->Allocator();
    if (upstream) {
        ALLOCATOR_PROPERTIES up;
        // When upstream properties are readable, they replace the downstream request entirely, so
        // copies get buffers at least as large as the input's.
        if (SUCCEEDED(upstream->GetProperties(&up))) request = up;
    }
    // The clamps keep zero or negative fields from reaching SetProperties. For example, cBuffers 0
    // becomes 1.
    request.cBuffers = std::max<long>(request.cBuffers, 1);
    request.cbBuffer = std::max<long>(request.cbBuffer, 1);
    request.cbAlign = std::max<long>(request.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // A copy needs the full requested size. With a request of 4096 bytes and an actual size of
    // 2048, the result is E_FAIL.
    return actual.cbBuffer < request.cbBuffer ? E_FAIL : S_OK;
}

HRESULT CTeeOutputPin::DeliverShared(IMediaSample* sample) {
    // Sharing also requires that the pin's allocator still be the input's current one. If the
    // input reconnected with another allocator, the code falls through to copying.
    if (sharesInputBuffers_ && m_pAllocator == tee_->Input()->Allocator()) return Deliver(sample);
    IMediaSample* copy = nullptr;
    HRESULT hr = GetDeliveryBuffer(&copy, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    long length = sample->GetActualDataLength();
    // This happens when downstream buffers are smaller than the input sample. The copy is released
    // before returning.
    if (length > copy->GetSize()) {
        copy->Release();
        return VFW_E_BUFFER_OVERFLOW;
    }
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    sample->GetPointer(&src);
    copy->GetPointer(&dst);
    // A zero-length sample skips the copy but still delivers an empty sample.
    if (length > 0) std::memcpy(dst, src, static_cast<std::size_t>(length));
    copy->SetActualDataLength(length);
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT th = sample->GetTime(&start, &stop);
    // S_OK copies both times and VFW_S_NO_STOP_TIME copies only the start. Any other result leaves
    // the copy's time untouched.
    if (th == S_OK) copy->SetTime(&start, &stop);
    else if (th == VFW_S_NO_STOP_TIME) copy->SetTime(&start, nullptr);
    LONGLONG ms = 0, me = 0;
    if (sample->GetMediaTime(&ms, &me) == S_OK) copy->SetMediaTime(&ms, &me);
    copy->SetSyncPoint(sample->IsSyncPoint() == S_OK);
    copy->SetPreroll(sample->IsPreroll() == S_OK);
    copy->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
    hr = Deliver(copy);
    // The pin drops its own reference here, and downstream must AddRef the sample if it keeps it.
    copy->Release();
    return hr;
}

CInfTee::CInfTee(IUnknown* outer, HRESULT* phr) : CBaseFilter("Infinite tee", outer, &m_Lock, CLSID_InfTee, phr) {
    // The input comes first, then EnsureFreeOutput creates "Output1".
    input_.reset(new (std::nothrow) CTeeInputPin(this, phr));
    EnsureFreeOutput();
}

CInfTee::~CInfTee() = default;

CUnknown* CInfTee::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* f = new (std::nothrow) CInfTee(outer, phr);
    // phr may be null, in which case out-of-memory is signalled only by the null return.
    if (!f && phr) *phr = E_OUTOFMEMORY;
    return f;
}

const AMOVIESETUP_FILTER* CInfTee::GetSetupData() { return &g_InfTeeSetup; }

int CInfTee::GetPinCount() {
    CAutoLock lock(&m_Lock);
    // The count includes the free output. Two connected outputs give 1 + 3 = 4 pins.
    return 1 + static_cast<int>(outputs_.size());
}

CBasePin* CInfTee::GetPin(int n) {
    CAutoLock lock(&m_Lock);
    // Index 0 is the input, and 1..N are the outputs in creation order.
    if (n == 0) return input_.get();
    if (n < 1 || n > static_cast<int>(outputs_.size())) return nullptr;
    return outputs_[static_cast<std::size_t>(n - 1)].get();
}

void CInfTee::EnsureFreeOutput() {
    CAutoLock lock(&m_Lock);
    // Any unconnected output ends the call, so repeated calls never add a second free pin.
    for (auto& o : outputs_)
        if (!o->IsConnected()) return;
    HRESULT hr = S_OK;
    // Numbers only increase and are not reused after a pin disconnects.
    WString name = FormatW("Output%d", nextOutput_++);
    outputs_.emplace_back(new (std::nothrow) CTeeOutputPin(this, &hr, name.c_str()));
    // When allocation fails, the null entry is removed so that GetPin never returns a null slot
    // from outputs_.
    if (!outputs_.back()) outputs_.pop_back();
    IncrementPinVersion();
}

std::vector<CTeeOutputPin*> CInfTee::ConnectedOutputs() {
    CAutoLock lock(&m_Lock);
    std::vector<CTeeOutputPin*> out;
    // The vector holds raw pointers, and outputs_ keeps ownership of the pins.
    for (auto& o : outputs_)
        if (o->IsConnected()) out.push_back(o.get());
    return out;
}

CTeeOutputPin* CInfTee::SeekingOutput() {
    CAutoLock lock(&m_Lock);
    for (auto& o : outputs_)
        if (o->IsConnected()) return o.get();
    return nullptr;
}
