/*
 * Wraps the platform network layer for the station: process start-up, the computer name, the
 * station's own address and dotted-text conversion. Each address crosses between the platform's
 * raw s_addr and the channel's u32 form through the two helpers below.
 */
#include "station/protocol/SocketSupport.h"

#include <csignal>
#include <cstring>

#include "platform/base/Bytes.h"
#include "platform/net/OwnAddress.h"

bool InitWinsock() {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void CleanupWinsock() {}

namespace {

// The channel keeps addresses as u32 whose little-endian bytes are the
// network-order octets; the platform layer keeps the raw s_addr.
std::uint32_t FromSocketAddress(std::uint32_t sAddr) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &sAddr, 4);
    return LoadU32(bytes);
}

std::uint32_t ToSocketAddress(std::uint32_t address) {
    std::uint8_t bytes[4];
    StoreU32(bytes, address);
    std::uint32_t sAddr;
    std::memcpy(&sAddr, bytes, 4);
    return sAddr;
}

}  // namespace

bool GetLocalComputerName(WString& name) {
    WString result = net::ComputerNameW();
    if (result.size() > 255) result.resize(255);
    name = result.empty() ? WString(u"Anonymous") : result;
    return true;
}

bool GetLocalIPAddress(std::uint32_t& address) {
    address = FromSocketAddress(net::GetLocalIPAddress(kDefaultRouteGroup, 9));
    return true;
}

bool ParseIPv4(std::string_view text, std::uint32_t& address) {
    if (text.size() > 15) return false;
    auto parsed = net::ParseAddress(text);
    if (!parsed) return false;
    address = FromSocketAddress(*parsed);
    return true;
}

std::string FormatIPv4(std::uint32_t address) { return net::AddressText(ToSocketAddress(address)); }
