// One bit per packet of a file: packet i is bit (7 - i mod 8) of byte i / 8,
// most significant bit first; 1 = received. Not thread-safe: its owner locks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class PacketBitmap {
public:
    PacketBitmap() = default;
    explicit PacketBitmap(std::uint32_t packetCount) { Reset(packetCount); }

    // Bytes a bitmap of packetCount packets takes.
    static std::size_t BytesFor(std::uint32_t packetCount) { return (std::size_t{packetCount} + 7) / 8; }

    // All clear, for packetCount packets.
    void Reset(std::uint32_t packetCount);
    std::uint32_t PacketCount() const { return count_; }
    std::size_t ByteCount() const { return bytes_.size(); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    bool Test(std::uint32_t index) const;
    // Sets bit index; false when it was set already or index is out of range.
    bool Set(std::uint32_t index);
    void SetAll();
    // Sets the first n whole bytes (n cut to the bitmap).
    void SetFirstBytes(std::size_t n);
    // Overwrites the bitmap from its start with bytes (cut to the bitmap);
    // bits past the last packet are ignored.
    void CopyFrom(std::span<const std::uint8_t> bytes);
    // Every packet received (true for an empty file).
    bool IsComplete() const;
    // Set bits among the first min(n, ByteCount()) bytes.
    std::uint32_t CountSet(std::size_t n) const;
    std::uint32_t CountSet() const { return CountSet(bytes_.size()); }

private:
    std::uint32_t count_ = 0;
    std::vector<std::uint8_t> bytes_;
};
