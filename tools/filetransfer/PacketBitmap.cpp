/*
 * Keeps one bit per packet, most significant bit first, and keeps every bit past the last packet
 * clear, so counting set bits gives exactly the number of packets received.
 */
#include "tools/filetransfer/PacketBitmap.h"

#include <algorithm>
#include <bit>

void PacketBitmap::Reset(std::uint32_t packetCount) {
    count_ = packetCount;
    bytes_.assign(BytesFor(packetCount), 0);
}

bool PacketBitmap::Test(std::uint32_t index) const {
    // The range check comes first, so an index past the count never reads bytes_. For example,
    // index 10 is in byte 1 with mask 0x80 >> 2 = 0x20.
    return index < count_ && (bytes_[index / 8] & (0x80u >> (index % 8))) != 0;
}

bool PacketBitmap::Set(std::uint32_t index) {
    // A repeat returns false, so a caller can count each packet only once.
    if (index >= count_ || Test(index)) return false;
    bytes_[index / 8] |= static_cast<std::uint8_t>(0x80u >> (index % 8));
    return true;
}

// Going through CopyFrom applies the tail mask, so the unused bits of the last byte stay clear.
void PacketBitmap::SetAll() { CopyFrom(std::vector<std::uint8_t>(bytes_.size(), 0xFF)); }

void PacketBitmap::SetFirstBytes(std::size_t n) { CopyFrom(std::vector<std::uint8_t>(std::min(n, bytes_.size()), 0xFF)); }

void PacketBitmap::CopyFrom(std::span<const std::uint8_t> bytes) {
    // Only the overlap is copied. The tail mask below runs only when the whole bitmap was written.
    // For 11 packets, 11 % 8 = 3 and 0xFF00 >> 3 = 0x1FE0, which as a byte is 0xE0 and keeps the
    // top three bits.
    std::size_t n = std::min(bytes.size(), bytes_.size());
    std::copy_n(bytes.begin(), n, bytes_.begin());
    // Bits beyond the last packet stay clear so counts stay exact.
    if (n == bytes_.size() && count_ % 8 != 0) bytes_.back() &= static_cast<std::uint8_t>(0xFF00u >> (count_ % 8));
}

// This depends on the clear tail. With 0 packets, 0 == 0 gives true.
bool PacketBitmap::IsComplete() const { return CountSet() == count_; }

std::uint32_t PacketBitmap::CountSet(std::size_t n) const {
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < std::min(n, bytes_.size()); ++i) total += static_cast<std::uint32_t>(std::popcount(bytes_[i]));
    return total;
}
