/*
 * Holds the Tolvane filter's registration data, a channel shared by every CTolvane in the process,
 * and a Transform that sends each audio sample in pieces. ChooseSplit sets the piece size and the
 * pause from the sample's length. Under m_csCast the cast header is filled first, then each piece
 * is sent and followed by its pause. A sample without time stamps goes out with start and stop 0.
 */
#include "filters/Tolvane/Tolvane.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "platform/dshow/MediaGuids.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudPinTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};

const AMOVIESETUP_PIN sudPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, u"Output", 1, sudPinTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, nullptr, u"Input", 1, sudPinTypes},
};

// Shared by every CTolvane in the process. It is handed to the base at construction and written by
// put_Channel.
std::atomic<int> g_nChannel{kCastDefaultChannel};

}  // namespace

// MERIT_DO_NOT_USE keeps automatic graph building from choosing this filter.
const AMOVIESETUP_FILTER g_TolvaneSetup = {&CLSID_Tolvane, u"Tolvane", MERIT_DO_NOT_USE, std::size(sudPins), sudPins};

CTolvane::CTolvane(IUnknown* outer, HRESULT* phr)
    : COldCastSender("Tolvane", outer, CLSID_Tolvane, phr, OldCastStream::AudioData, OldCastStream::AudioType,
                     CAST_MAGIC_AUDIO, g_nChannel) {}

CUnknown* CTolvane::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) CTolvane(outer, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

// For example, 3072 bytes are sent whole. 3073 bytes give pieces of 1536, 1536 and 1, with 5 ms
// after each. 12289 bytes give eight pieces of 1536 and one of 1, with 2 ms after each. Length 0
// yields piece 0.
TolvaneSplit CTolvane::ChooseSplit(std::size_t length) {
    if (length <= 3072) return {length, 0};
    if (length <= 12288) return {length / 2, 5};
    return {length / 8, 2};
}

int CTolvane::Channel() { return g_nChannel; }

HRESULT CTolvane::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_ITolvane) return GetInterface(static_cast<ITolvane*>(this), ppv);
    return COldCastSender::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTolvane::CheckInputType(const CMediaType* mtIn) {
    if (!mtIn || *mtIn->Type() != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CTolvane::Transform(IMediaSample* sample) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const long size = sample->GetSize();
    // The used length is clamped into 0..GetSize(), and a negative size counts as 0.
    const auto length = static_cast<std::size_t>(std::clamp(sample->GetActualDataLength(), 0L, std::max(size, 0L)));
    // A sample without time stamps is sent with start and stop 0.
    REFERENCE_TIME start = 0, stop = 0;
    if (FAILED(sample->GetTime(&start, &stop))) start = stop = 0;

    // The lock is held across every piece and pause of the sample, so a sample over 12288 bytes
    // keeps it for at least 16 ms.
    CAutoLock lock(&m_csCast);
    FillHeader(sample, start, stop);
    const TolvaneSplit split = ChooseSplit(length);
    // Only an empty sample gets piece 0, and an empty piece is still sent for it.
    if (split.piece == 0) {
        SendPiece({});
        return S_OK;
    }
    for (std::size_t offset = 0; offset < length;) {
        const std::size_t n = std::min(split.piece, length - offset);
        SendPiece(std::span<const std::uint8_t>(data + offset, n));
        offset += n;
        // The pause also follows the last piece.
        if (split.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(split.pauseMs));
    }
    return S_OK;
}

HRESULT CTolvane::Initial(UINT, char*) { return TouchLock(); }

HRESULT CTolvane::put_Channel(int channel) { return SetModuleChannel(g_nChannel, channel); }
