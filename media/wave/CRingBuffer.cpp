/*
 * Moves bytes through a fixed block of storage with a read and a write position, both of which
 * wrap to 0 at the end of the storage. Two running totals give the held and free byte counts, so a
 * full buffer and an empty one are told apart without a spare byte. Every public method takes
 * m_lock, and each helper named Locked expects it already held. Copying calls (Read, Write) and
 * reserving calls (GetReadRegions/ReleaseHold, GetWriteRegions/ReleaseWriteHold) share the same
 * positions. While a reservation on one side is out, both kinds of call on that side return 0.
 */
#include "media/wave/CRingBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

bool CRingBuffer::IsValid() const {
    std::lock_guard lock(m_lock);
    return m_pBuffer != nullptr;
}

// Caller holds m_lock. Storage, size and stored bytes stay as they are, so this also drops any
// outstanding reservations.
void CRingBuffer::ClearLocked() {
    m_nReadPos = m_nWritePos = 0;
    m_nTotalRead = m_nTotalWritten = 0;
    m_nReadHeld = m_nWriteHeld = 0;
}

// Old storage is released before the new allocation, so a failed Alloc leaves the object with no
// storage and a size of 0.
bool CRingBuffer::Alloc(std::uint32_t size) {
    std::lock_guard lock(m_lock);
    m_pBuffer.reset();
    m_nSize = 0;
    ClearLocked();
    if (size == 0) return false;
    m_pBuffer.reset(new (std::nothrow) std::uint8_t[size]);
    if (!m_pBuffer) return false;
    // Zero-filled so regions handed out before any write hold defined bytes.
    std::memset(m_pBuffer.get(), 0, size);
    m_nSize = size;
    return true;
}

void CRingBuffer::Free() {
    std::lock_guard lock(m_lock);
    m_pBuffer.reset();
    m_nSize = 0;
    ClearLocked();
}

void CRingBuffer::Reset() {
    std::lock_guard lock(m_lock);
    ClearLocked();
}

std::uint32_t CRingBuffer::GetSize() const {
    std::lock_guard lock(m_lock);
    return m_nSize;
}

std::uint32_t CRingBuffer::FreeSpace() const {
    std::lock_guard lock(m_lock);
    return m_pBuffer ? FreeLocked() : 0;
}

std::uint32_t CRingBuffer::DataSize() const {
    std::lock_guard lock(m_lock);
    return m_pBuffer ? HeldLocked() : 0;
}

// The wrap rule: one region when the transfer ends before or exactly at the end
// of the storage (the position then wraps to 0), otherwise two.
CRingBuffer::Split CRingBuffer::Plan(std::uint32_t pos, std::uint32_t n) const {
    // Precondition: n is at most m_nSize, which every caller ensures by clamping to the held or
    // free count. With size 100 and pos 90: n 5 gives {5, 0, 95}, n 10 gives {10, 0, 0}, n 15
    // gives {10, 5, 5}.
    const std::uint32_t toEnd = m_nSize - pos;
    if (n < toEnd) return {n, 0, pos + n};
    if (n == toEnd) return {n, 0, 0};
    return {toEnd, n - toEnd, n - toEnd};
}

namespace {
// Every output pointer may be null, so callers can ask only for the parts they use.
void SetRegions(std::uint8_t** first, std::uint32_t* firstLen, std::uint8_t** second, std::uint32_t* secondLen,
                std::uint8_t* p1, std::uint32_t n1, std::uint8_t* p2, std::uint32_t n2) {
    if (first) *first = p1;
    if (firstLen) *firstLen = n1;
    if (second) *second = p2;
    if (secondLen) *secondLen = n2;
}
}  // namespace

std::uint32_t CRingBuffer::GetReadRegions(std::uint32_t max, std::uint8_t** first, std::uint32_t* firstLen,
                                          std::uint8_t** second, std::uint32_t* secondLen) {
    std::lock_guard lock(m_lock);
    // Outputs are cleared first, so every early return of 0 leaves null regions and zero lengths.
    SetRegions(first, firstLen, second, secondLen, nullptr, 0, nullptr, 0);
    // A second request while regions are out returns 0; the same bytes are never handed out twice.
    if (!m_pBuffer || m_nReadHeld != 0) return 0;
    const std::uint32_t n = std::min(max, HeldLocked());
    if (n == 0) return 0;
    const Split s = Plan(m_nReadPos, n);
    SetRegions(first, firstLen, second, secondLen, m_pBuffer.get() + m_nReadPos, s.first,
               s.second ? m_pBuffer.get() : nullptr, s.second);
    // The read position moves on now, but m_nTotalRead does not change until ReleaseHold. The
    // reserved bytes therefore count neither as held nor as free.
    m_nReadPos = s.next;
    m_nReadHeld = n;
    return n;
}

void CRingBuffer::ReleaseHold() {
    std::lock_guard lock(m_lock);
    // Calling this with nothing reserved adds 0 and changes nothing.
    m_nTotalRead += m_nReadHeld;
    m_nReadHeld = 0;
}

std::uint32_t CRingBuffer::GetWriteRegions(std::uint32_t max, std::uint8_t** first, std::uint32_t* firstLen,
                                           std::uint8_t** second, std::uint32_t* secondLen) {
    std::lock_guard lock(m_lock);
    SetRegions(first, firstLen, second, secondLen, nullptr, 0, nullptr, 0);
    if (!m_pBuffer || m_nWriteHeld != 0) return 0;
    const std::uint32_t n = std::min(max, FreeLocked());
    if (n == 0) return 0;
    const Split s = Plan(m_nWritePos, n);
    SetRegions(first, firstLen, second, secondLen, m_pBuffer.get() + m_nWritePos, s.first,
               s.second ? m_pBuffer.get() : nullptr, s.second);
    // The written total stays unchanged until ReleaseWriteHold, so the consumer cannot reach these
    // bytes while they are being filled.
    m_nWritePos = s.next;
    m_nWriteHeld = n;
    return n;
}

void CRingBuffer::ReleaseWriteHold() {
    std::lock_guard lock(m_lock);
    m_nTotalWritten += m_nWriteHeld;
    m_nWriteHeld = 0;
}

std::uint32_t CRingBuffer::Read(std::uint8_t* destination, std::uint32_t length) {
    std::lock_guard lock(m_lock);
    // Refused while a read reservation is out, since copying now would take bytes out of order
    // behind the reserved ones.
    if (!m_pBuffer || !destination || m_nReadHeld != 0) return 0;
    const std::uint32_t n = std::min(length, HeldLocked());
    if (n == 0) return 0;
    const Split s = Plan(m_nReadPos, n);
    std::memcpy(destination, m_pBuffer.get() + m_nReadPos, s.first);
    if (s.second) std::memcpy(destination + s.first, m_pBuffer.get(), s.second);
    m_nReadPos = s.next;
    m_nTotalRead += n;
    return n;
}

std::uint32_t CRingBuffer::Write(const std::uint8_t* source, std::uint32_t length) {
    std::lock_guard lock(m_lock);
    // Refused while a write reservation is out, for the same ordering reason as Read.
    if (!m_pBuffer || !source || m_nWriteHeld != 0) return 0;
    const std::uint32_t n = std::min(length, FreeLocked());
    if (n == 0) return 0;
    const Split s = Plan(m_nWritePos, n);
    std::memcpy(m_pBuffer.get() + m_nWritePos, source, s.first);
    if (s.second) std::memcpy(m_pBuffer.get(), source + s.first, s.second);
    m_nWritePos = s.next;
    m_nTotalWritten += n;
    return n;
}

void CRingBuffer::GetPositions(std::uint32_t* readPos, std::uint32_t* writePos) const {
    std::lock_guard lock(m_lock);
    if (readPos) *readPos = m_nReadPos;
    if (writePos) *writePos = m_nWritePos;
}
