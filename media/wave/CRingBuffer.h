// CRingBuffer: the circular byte buffer through which PCM audio travels from a
// filter's streaming thread (the producer) to the media window's timer (the
// consumer). The program owns the object; the grab and effect plug-ins write
// into it through this same header and implementation, so both sides agree on
// it without hand-made offsets.
//
// Threads: one producer (Write, GetWriteRegions/ReleaseWriteHold) and one
// consumer (Read, GetReadRegions/ReleaseHold) at a time; Alloc, Free and Reset
// from any thread. Every operation takes the object's lock for its bookkeeping,
// so a Reset never interleaves with a Write and the totals always describe at
// most GetSize() held bytes. The copies of Read and Write run under the lock
// too (at most two block copies each).
//
// Regions handed out by GetReadRegions stay reserved until ReleaseHold: the
// producer cannot overwrite them while the consumer copies them out, and the
// read side hands out nothing more until then. GetWriteRegions likewise keeps
// its regions invisible to the consumer until ReleaseWriteHold. Reset and Free
// drop outstanding reservations (their regions must no longer be used).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

class CRingBuffer {
public:
    CRingBuffer() = default;
    ~CRingBuffer() = default;
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    // True when storage is allocated.
    bool IsValid() const;
    // Frees any old storage, then allocates size bytes with every position and
    // total cleared. False (and no storage) when size is 0 or memory is short.
    bool Alloc(std::uint32_t size);
    // Frees the storage and clears every field.
    void Free();
    // Clears positions, totals and reservations; keeps storage, size and bytes.
    void Reset();

    std::uint32_t GetSize() const;
    // Bytes that can still be written (reserved read regions are not free).
    std::uint32_t FreeSpace() const;
    // Bytes held that the consumer has not taken (reserved regions excluded).
    std::uint32_t DataSize() const;

    // Hands out up to max held bytes as one or two regions (the second, when
    // present, starts at the storage start) and reserves them until
    // ReleaseHold. Returns the byte count; 0 with all outputs cleared when
    // nothing is held, no storage exists or earlier regions are still out.
    std::uint32_t GetReadRegions(std::uint32_t max, std::uint8_t** first, std::uint32_t* firstLen,
                                 std::uint8_t** second, std::uint32_t* secondLen);
    // Consumes the regions of the last GetReadRegions.
    void ReleaseHold();
    // Hands out up to max free bytes as regions for the producer to fill; the
    // consumer sees them after ReleaseWriteHold.
    std::uint32_t GetWriteRegions(std::uint32_t max, std::uint8_t** first, std::uint32_t* firstLen,
                                  std::uint8_t** second, std::uint32_t* secondLen);
    // Publishes the regions of the last GetWriteRegions as written.
    void ReleaseWriteHold();

    // Copies out up to length held bytes; returns the count.
    std::uint32_t Read(std::uint8_t* destination, std::uint32_t length);
    // Copies in up to length bytes; bytes beyond the free space are dropped.
    // Returns the count stored.
    std::uint32_t Write(const std::uint8_t* source, std::uint32_t length);

    // The read and write offsets.
    void GetPositions(std::uint32_t* readPos, std::uint32_t* writePos) const;

private:
    struct Split {
        std::uint32_t first;
        std::uint32_t second;
        std::uint32_t next;  // position after the transfer
    };
    Split Plan(std::uint32_t pos, std::uint32_t n) const;
    std::uint32_t HeldLocked() const { return m_nTotalWritten - m_nTotalRead - m_nReadHeld; }
    std::uint32_t FreeLocked() const { return m_nSize + m_nTotalRead - m_nTotalWritten - m_nWriteHeld; }
    void ClearLocked();

    mutable std::mutex m_lock;
    std::unique_ptr<std::uint8_t[]> m_pBuffer;
    std::uint32_t m_nSize = 0;
    std::uint32_t m_nReadPos = 0;
    std::uint32_t m_nWritePos = 0;
    // Totals in unsigned 32-bit arithmetic (they may wrap past 2^32 without
    // harm); reserved regions count in neither until released.
    std::uint32_t m_nTotalRead = 0;
    std::uint32_t m_nTotalWritten = 0;
    std::uint32_t m_nReadHeld = 0;       // bytes handed out by GetReadRegions, not yet released
    std::uint32_t m_nWriteHeld = 0;      // bytes handed out by GetWriteRegions, not yet released
};
