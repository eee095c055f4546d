// A class-room packet ready to send (type, destinations, body, copies), and
// the common start of the class-room bodies: u32 magic, u32 0, and for most
// types a u32 command.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/Bytes.h"

namespace classroom {

struct OutPacket {
    int type = 0;
    std::vector<std::uint32_t> targets;  // empty: every station of the group
    std::vector<std::uint8_t> body;      // from the magic on
    int copies = 1;                      // datagrams sent in a row
};

// A packet of type with the body written so far.
OutPacket MakePacket(int type, ByteWriter& body, int copies, std::span<const std::uint32_t> targets = {});

// Starts a body: magic, 0 (and the command when given).
ByteWriter BeginBody(std::uint32_t magic);
ByteWriter BeginBody(std::uint32_t magic, std::uint32_t command);

// The body's magic when it has at least the magic and a zero second word.
std::optional<std::uint32_t> PeekMagic(std::span<const std::uint8_t> body);

// A body of the form magic, 0, u32 command, arguments.
struct CommandBody {
    std::uint32_t command = 0;
    std::span<const std::uint8_t> args;  // everything after the command
};
// Nothing when the magic differs, the second word is not 0 or the body is
// too short for the command.
std::optional<CommandBody> ParseCommandBody(std::span<const std::uint8_t> body, std::uint32_t magic);
// The part after magic and 0 when the body starts with them.
std::optional<std::span<const std::uint8_t>> ParsePlainBody(std::span<const std::uint8_t> body,
                                                            std::uint32_t magic);
// The results point into the body: a temporary body would leave them dangling.
std::optional<CommandBody> ParseCommandBody(const std::vector<std::uint8_t>&& body, std::uint32_t magic) = delete;
std::optional<std::span<const std::uint8_t>> ParsePlainBody(const std::vector<std::uint8_t>&& body,
                                                            std::uint32_t magic) = delete;

}  // namespace classroom
