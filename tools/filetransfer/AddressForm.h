// The class-room packet keeps an IPv4 address as a u32 whose little-endian
// bytes are the octets; the socket layer keeps network order (s_addr).
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/base/Bytes.h"

namespace ft {

inline std::uint32_t ToNet(std::uint32_t classroomAddress) {
    std::uint8_t bytes[4];
    StoreU32(bytes, classroomAddress);
    std::uint32_t raw;
    std::memcpy(&raw, bytes, 4);
    return raw;
}

inline std::uint32_t FromNet(std::uint32_t networkOrder) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &networkOrder, 4);
    return LoadU32(bytes);
}

}  // namespace ft
