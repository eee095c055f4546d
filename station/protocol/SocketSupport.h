// Process-wide socket start-up and the station's own name and address.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Text.h"

// Prepares the socket layer for the process (SIGPIPE is ignored so that a
// broken stream reports an error instead of ending the process). True.
bool InitWinsock();
void CleanupWinsock();

// The computer name (at most 255 characters); "Anonymous" when the system
// gives none. Always true.
bool GetLocalComputerName(WString& name);

// The group whose route decides the station's own address: the login group
// of class room 1. Every class-room group takes the same route.
constexpr std::string_view kDefaultRouteGroup = "236.2.6.1";

// This station's IPv4 address (network order): the source address of the
// route to kDefaultRouteGroup, else the first address of an interface that
// is up, else 127.0.0.1. Always true.
bool GetLocalIPAddress(std::uint32_t& address);

// Dotted text <-> IPv4 in network order; false for a malformed text.
bool ParseIPv4(std::string_view text, std::uint32_t& address);
std::string FormatIPv4(std::uint32_t address);
