/*
 * Implements an audio transform that passes each input sample into an output buffer sized to hold
 * a whole input buffer. The same audio is copied into the program's ring buffer, optionally run
 * through the tempo and pitch stage for 16-bit audio, and optionally fed to a local player for
 * monitoring. The input format sets the frame layout, the stretcher format and the player. Run,
 * Pause and Stop start and stop the player. Settings take m_lock, and the sink pointer has its own
 * lock, so a sink change waits for any write in progress.
 */
#include "filters/Quillmere/Quillmere.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "filters/common/PcmFormat.h"
#include "media/wave/CRingBuffer.h"
#include "platform/base/DebugLog.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};
const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

// Returns the sample's bytes cut to its buffer size, or an empty span when there is no sample or
// no pointer.
std::span<std::uint8_t> Bytes(IMediaSample* sample, long length) {
    BYTE* data = nullptr;
    if (!sample || FAILED(sample->GetPointer(&data)) || !data) return {};
    length = std::clamp(length, 0L, std::max(sample->GetSize(), 0L));
    return {data, static_cast<std::size_t>(length)};
}

}  // namespace

const AMOVIESETUP_FILTER g_QuillmereSetup = {&CLSID_Quillmere, u"Advanced AudioEffect", MERIT_DO_NOT_USE,
                                             std::size(sudPins), sudPins};

// The error out-parameter is left untouched.
CQuillmere::CQuillmere(IUnknown* outer, HRESULT*) : CTransformFilter("Quillmere", outer, CLSID_Quillmere) {}

CQuillmere::~CQuillmere() { m_player.Close(); }

CUnknown* CQuillmere::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) CQuillmere(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

HRESULT CQuillmere::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IQuillmere) return GetInterface(static_cast<IQuillmere*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CQuillmere::CreatePins() {
    HRESULT hr = S_OK;
    // Both pins share hr: a failed constructor is reported by its own code, a failed allocation as
    // E_OUTOFMEMORY.
    m_pInput = new (std::nothrow) CTransformInputPin("Quillmere input pin", this, &hr, u"Input");
    if (!m_pInput || FAILED(hr)) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    m_pOutput = new (std::nothrow) CTransformOutputPin("Quillmere output pin", this, &hr, u"Output");
    if (!m_pOutput || FAILED(hr)) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CQuillmere::CheckInputType(const CMediaType* mtIn) {
    return Pcm8Or16FormatOf(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CQuillmere::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    if (!mtIn || !mtOut) return E_POINTER;
    // The output must carry exactly the input type; nothing is converted.
    return *mtIn == *mtOut ? S_OK : E_FAIL;
}

HRESULT CQuillmere::GetMediaType(int position, CMediaType* pmt) {
    if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
    if (position < 0) return E_INVALIDARG;
    // The only output type offered is the connected input's current type.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    if (!pmt) return E_POINTER;
    *pmt = m_pInput->CurrentMediaType();
    return S_OK;
}

HRESULT CQuillmere::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
    if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
    if (!allocator || !props) return E_POINTER;
    // At least 122,880 bytes, and never less than an input buffer, so that a
    // sample passing unchanged always fits whole.
    long size = kOutputBufferBytes;
    ALLOCATOR_PROPERTIES upstream{};
    if (m_pInput->Allocator() && SUCCEEDED(m_pInput->Allocator()->GetProperties(&upstream)))
        size = std::max(size, upstream.cbBuffer);
    // The downstream request is only ever raised: at least one buffer, the size above, and an
    // alignment of 1.
    props->cBuffers = std::max(props->cBuffers, 1L);
    props->cbBuffer = std::max(props->cbBuffer, size);
    props->cbAlign = std::max(props->cbAlign, 1L);
    ALLOCATOR_PROPERTIES actual;
    const HRESULT hr = allocator->SetProperties(props, &actual);
    if (FAILED(hr)) return hr;
    // An allocator that grants less than was asked for is refused, because Transform cuts input to
    // the output buffer size.
    if (actual.cBuffers < 1 || actual.cbBuffer < size) return E_FAIL;
    return S_OK;
}

HRESULT CQuillmere::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) {
    if (const auto wfx = Pcm8Or16FormatOf(pmt)) {
        m_nSampleRate = static_cast<int>(wfx->nSamplesPerSec);
        // Bytes per sample are 2 for 16-bit audio and 1 for 8-bit; Stretching depends on the value
        // 2.
        m_nBytesPerSample = wfx->wBitsPerSample / 8;
        m_nBlockAlign = wfx->nBlockAlign;
        m_nChannels = wfx->nChannels;
        // Only the input type sets the stretcher's format; both pin directions write the other
        // fields.
        if (direction == PINDIR_INPUT) m_tempoPitch.SetFormat(static_cast<int>(wfx->nSamplesPerSec), wfx->nChannels);
        CAutoLock lock(&m_lock);
        // memcmp compares the whole WAVEFORMATEX, so any differing field counts as a new format.
        const bool changed = !m_bKnownType || std::memcmp(&m_wfx, &*wfx, sizeof m_wfx) != 0;
        m_wfx = *wfx;
        m_bKnownType = true;
        // The player is reopened on a new format, or when m_bPlay no longer matches whether the
        // player holds a buffer.
        if (changed || m_bPlay != (m_player.GetBufferBytes() != 0)) OpenPlayerLocked();
    }
    // Input and output always carry one type: the input pin refuses a type
    // the connected output cannot carry (CheckTransform), so no reconnection
    // is ever needed here.
    return S_OK;
}

// Tempo and pitch apply only to 16-bit audio, and only while the stage is active.
bool CQuillmere::Stretching() const { return m_nBytesPerSample == 2 && m_tempoPitch.Active(); }

HRESULT CQuillmere::Transform(IMediaSample* in, IMediaSample* out) {
    // 1. How far the sample is ahead of the stream.
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(in->GetTime(&start, &stop))) {
        REFERENCE_TIME now = 0;
        if (SUCCEEDED(StreamTime(&now))) {
            // REFERENCE_TIME counts 100 ns units. A start of 5,000,000 at stream time 3,000,000
            // gives 200 ms, and a late sample clamps to 0.
            const std::int64_t lead = (start - now) / MILLISECONDS;
            m_nLeadMs = static_cast<int>(std::clamp<std::int64_t>(lead, 0, std::numeric_limits<int>::max()));
        }
    }

    // 2. The data: as much as the output buffer holds (times and flags came
    // with the delivery buffer).
    const std::span<std::uint8_t> input = Bytes(in, in->GetActualDataLength());
    const std::span<std::uint8_t> output = Bytes(out, out->GetSize());
    if (output.data() == nullptr) return E_UNEXPECTED;
    // Input beyond the output buffer is dropped; DecideBufferSize sizes the output to hold at
    // least an input buffer.
    std::size_t length = std::min(input.size(), output.size());
    if (length) std::memcpy(output.data(), input.data(), length);

    // 3. A copy of the incoming audio for the program.
    {
        CAutoLock lock(&m_csSink);
        // Holding m_csSink here is what lets SetSink wait for this write to finish.
        if (m_pSink && !input.empty()) m_pSink->Write(input.data(), static_cast<std::uint32_t>(input.size()));
    }

    // 4. Tempo and pitch: all of the input goes in; what fits comes out, the
    // rest stays in the pipeline for the next sample.
    if (Stretching()) {
        m_tempoPitch.Put(input);
        DebugLogf("quillmere", "in %zu, capacity %zu", input.size(), output.size());
        // With stretching, the length becomes whatever the stage releases into the output span,
        // and it may be 0.
        length = m_tempoPitch.Receive(output);
        DebugLogf("quillmere", "out %zu", length);
    }
    out->SetActualDataLength(static_cast<long>(length));

    // 5. Monitoring.
    bool play = false, passThrough = true;
    {
        CAutoLock lock(&m_lock);
        play = m_bPlay;
        passThrough = m_bPassThrough;
    }
    if (play) {
        // Without pass-through the output sample carries no data, but the monitor still gets the
        // bytes.
        if (!passThrough) out->SetActualDataLength(0);
        if (length > 0) m_player.Feed(output.data(), static_cast<std::uint32_t>(length));
        m_bFirstSample = false;
    }
    return S_OK;
}

// The player's buffer: bufferMs of the format, in whole frames. Failures
// leave the stream running without monitoring.
void CQuillmere::OpenPlayerLocked() {
    if (!m_bPlay || !m_bKnownType) {
        m_player.Close();
        return;
    }
    // Example: 333 ms at 176,400 bytes/s gives 58,741 bytes, trimmed to 58,740 for a block align
    // of 4. A negative buffer time counts as 0.
    const std::uint64_t bytes = std::uint64_t(std::max(m_nBufferMs, 0)) * m_wfx.nAvgBytesPerSec / 1000;
    m_player.Open(&m_wfx, static_cast<std::uint32_t>(bytes - bytes % m_wfx.nBlockAlign));
}

HRESULT CQuillmere::Run(REFERENCE_TIME tStart) {
    const HRESULT hr = CTransformFilter::Run(tStart);
    if (FAILED(hr)) return hr;
    CAutoLock lock(&m_lock);
    if (m_bPlay) {
        // The player is opened here if it has no buffer, for example when monitoring was turned on
        // after the type was set.
        if (m_player.GetBufferBytes() == 0) OpenPlayerLocked();
        m_player.Play();
    }
    m_bFirstSample = true;
    return hr;
}

HRESULT CQuillmere::Pause() {
    const HRESULT hr = CTransformFilter::Pause();
    CAutoLock lock(&m_lock);
    // Pausing stops the monitor, and Run starts it again.
    if (m_bPlay) m_player.Stop();
    return hr;
}

HRESULT CQuillmere::Stop() {
    const HRESULT hr = CTransformFilter::Stop();
    CAutoLock lock(&m_lock);
    if (m_bPlay) m_player.Stop();
    return hr;
}

HRESULT CQuillmere::EndOfStream() {
    if (Stretching()) {
        // The pipeline's last frames go downstream before the end.
        m_tempoPitch.Flush();
        for (;;) {
            IMediaSample* sample = nullptr;
            if (FAILED(m_pOutput->GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample) break;
            const std::size_t n = m_tempoPitch.Receive(Bytes(sample, sample->GetSize()));
            sample->SetActualDataLength(static_cast<long>(n));
            // A sample with nothing in it is not delivered and ends the loop.
            const HRESULT hr = n ? m_pOutput->Deliver(sample) : S_FALSE;
            sample->Release();
            if (hr != S_OK) break;
        }
    }
    return CTransformFilter::EndOfStream();
}

HRESULT CQuillmere::BeginFlush() {
    // Clears the stage so frames queued before the flush do not come out after it.
    m_tempoPitch.Clear();
    return CTransformFilter::BeginFlush();
}

HRESULT CQuillmere::StopStreaming() {
    // Stopping empties the stage the same way.
    m_tempoPitch.Clear();
    return S_OK;
}

HRESULT CQuillmere::SetSink(CRingBuffer* sink) {
    CAutoLock lock(&m_csSink);
    m_pSink = sink;
    return S_OK;
}

HRESULT CQuillmere::SetPlayback(BOOL passThrough, BOOL play) {
    CAutoLock lock(&m_lock);
    m_bPassThrough = passThrough;
    m_bPlay = play;
    return S_OK;
}

HRESULT CQuillmere::SetBufferMs(int ms) {
    CAutoLock lock(&m_lock);
    m_nBufferMs = ms;
    return S_OK;
}

HRESULT CQuillmere::SetVolume(long volume) {
    CAutoLock lock(&m_lock);
    m_player.SetVolume(volume);
    return S_OK;
}

HRESULT CQuillmere::SetLowDelay(BOOL lowDelay) {
    CAutoLock lock(&m_lock);
    m_player.m_bLowDelay = lowDelay ? 1 : 0;
    return S_OK;
}

HRESULT CQuillmere::SetTargetDelay(int ms) {
    CAutoLock lock(&m_lock);
    // Setting a target delay also turns delay control on; nothing here turns it off.
    m_player.m_bDelayControl = 1;
    m_player.m_nTargetDelayMs = ms;
    return S_OK;
}

HRESULT CQuillmere::GetDelay(int* ms) {
    if (!ms) return E_POINTER;
    CAutoLock lock(&m_lock);
    *ms = m_bPlay ? m_player.QueuedMs() : m_nLeadMs.load();
    return S_OK;
}

HRESULT CQuillmere::SetTempo(float tempo) {
    // The negated test also refuses NaN, since every comparison with NaN is false.
    if (!(tempo > 0.0f)) return E_INVALIDARG;
    m_tempoPitch.SetTempo(tempo);
    return S_OK;
}

HRESULT CQuillmere::SetPitch(float pitch) {
    if (!(pitch > 0.0f)) return E_INVALIDARG;
    m_tempoPitch.SetPitch(pitch);
    return S_OK;
}
