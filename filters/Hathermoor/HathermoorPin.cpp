/*
 * Shared base of the receiving pins. It owns one socket joined to the group's data port and one
 * zeroed receive buffer. FillFromDatagram reads at most one datagram per sample without blocking
 * for long, passes it to the subclass's delivery step, then clears it and sets the sample's length
 * and flags. The media type comes from a stored block and is read under the filter's state lock.
 */
#include "filters/Hathermoor/HathermoorPin.h"

#include <chrono>
#include <cstring>
#include <new>

#include "filters/Hathermoor/Hathermoor.h"
#include "filters/common/CastAddress.h"
#include "filters/common/CastDatagram.h"

namespace {

constexpr auto kIdleWait = std::chrono::milliseconds(10);

}  // namespace

// The trailing () zero-fills the buffer. On allocation failure phr reports E_OUTOFMEMORY, and
// ReceiveDatagram then returns 0.
CHathermoorPin::CHathermoorPin(const char* objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName)
    : CSourceStream(objectName, phr, filter, pinName),
      m_buffer(new (std::nothrow) std::uint8_t[kCastReceiveBuffer]()) {
    if (!m_buffer && phr) *phr = E_OUTOFMEMORY;
}

CHathermoorPin::~CHathermoorPin() {
    // The thread is stopped before the socket is closed, so it cannot be in the middle of a read
    // when the socket goes away.
    EndStreamingThread();
    m_socket.Close();
}

void CHathermoorPin::EndStreamingThread() {
    // The streaming thread runs this class's loop: end it while the class still exists.
    if (ThreadExists()) {
        Stop();
        Exit();
        Close();
    }
}

bool CHathermoorPin::JoinGroup(const char* group, UINT port) {
    if (!m_socket.Open(0, group, port, 1)) return false;
    // Non-blocking, so ReceiveFrom returns at once when nothing is queued.
    m_socket.SetNonBlocking(true);
    return true;
}

HRESULT CHathermoorPin::SetAddress(const char* group, int port) {
    // The join result is ignored. Without an open socket, ReceiveDatagram returns 0 and each fill
    // reports no data.
    JoinGroup(group, static_cast<UINT>(CastDataPort(port)));
    return S_OK;
}

HRESULT CHathermoorPin::SetMediaTypeBlock(const BYTE* block) {
    if (!block) return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    // The block must hold at least m_typeCopy.size() bytes. If it is rejected, the earlier type
    // stays in use.
    std::memcpy(m_typeCopy.data(), block, m_typeCopy.size());
    auto type = ReadMediaTypeBlockCopy(m_typeCopy);
    if (!type) return E_INVALIDARG;
    m_blockType = *type;
    m_bTypeKnown = true;
    return S_OK;
}

HRESULT CHathermoorPin::BlockMediaType(CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    // Until a block has been accepted, the pin offers no type.
    if (!m_bTypeKnown) return E_FAIL;
    return pmt->Set(m_blockType);
}

HRESULT CHathermoorPin::RequestBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props, long count, long size) {
    if (!allocator || !props) return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    props->cBuffers = count;
    props->cbBuffer = size;
    // The alignment is forced to at least 1. A smaller buffer than requested fails the connection;
    // fewer buffers are accepted.
    if (props->cbAlign <= 0) props->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(props, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

std::size_t CHathermoorPin::ReceiveDatagram() {
    if (!m_buffer || !m_socket.IsOpen()) return 0;  // OnNoData waits
    const std::span<std::uint8_t> buffer(m_buffer.get(), kCastReceiveBuffer);
    m_fromLength = sizeof m_from;
    long n = m_socket.ReceiveFrom(buffer, &m_from, &m_fromLength);
    if (n <= 0) {
        // Nothing queued: wait a little, and take what arrives meanwhile.
        if (!m_socket.WaitReadable(kIdleWait)) return 0;
        n = m_socket.ReceiveFrom(buffer, &m_from, &m_fromLength);
    }
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void CHathermoorPin::ClearReceived(std::size_t length) {
    // Every region that was read gets zeroed, which keeps the whole buffer zero between receives.
    if (m_buffer && length > 0) std::memset(m_buffer.get(), 0, std::min(length, kCastReceiveBuffer));
}

HRESULT CHathermoorPin::FillFromDatagram(IMediaSample* sample, bool receiving, const DeliverFn& deliver) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return E_POINTER;
    const long size = sample->GetSize();
    // When receiving is off no datagram is read, so datagrams stay queued in the socket.
    if (!receiving) return S_CAST_NODATA;

    const std::size_t received = ReceiveDatagram();
    if (received == 0) return S_CAST_NODATA;
    const CastDelivery d =
        deliver(Received(received), std::span<std::uint8_t>(data, static_cast<std::size_t>(size > 0 ? size : 0)));
    // Cleared whether or not the datagram was delivered.
    ClearReceived(received);
    if (!d.deliver) return S_CAST_NODATA;
    sample->SetActualDataLength(static_cast<long>(d.length));
    sample->SetSyncPoint(d.sync);
    sample->SetPreroll(d.preroll);
    sample->SetDiscontinuity(d.discontinuity);
    return S_OK;
}
