/*
 * Provides the common framing of class-room bodies. Builders write the magic, a zero word and an
 * optional command, and MakePacket bundles the finished writer with type, copy count and targets.
 * The parsers strip the same header and return views into the caller's buffer rather than copies.
 */
#include "station/protocol/OutPacket.h"

namespace classroom {

OutPacket MakePacket(int type, ByteWriter& body, int copies, std::span<const std::uint32_t> targets) {
    OutPacket p;
    p.type = type;
    p.targets.assign(targets.begin(), targets.end());
    p.body = body.Take();
    p.copies = copies;
    return p;
}

ByteWriter BeginBody(std::uint32_t magic) {
    ByteWriter w;
    w.U32(magic).U32(0);
    return w;
}

ByteWriter BeginBody(std::uint32_t magic, std::uint32_t command) {
    ByteWriter w = BeginBody(magic);
    w.U32(command);
    return w;
}

std::optional<std::uint32_t> PeekMagic(std::span<const std::uint8_t> body) {
    // The zero second word is part of the test, so a body with the right magic but a nonzero
    // second word is not recognised.
    if (body.size() < 8 || LoadU32(body.data() + 4) != 0) return std::nullopt;
    return LoadU32(body.data());
}

std::optional<std::span<const std::uint8_t>> ParsePlainBody(std::span<const std::uint8_t> body,
                                                            std::uint32_t magic) {
    auto m = PeekMagic(body);
    if (!m || *m != magic) return std::nullopt;
    return body.subspan(8);
}

std::optional<CommandBody> ParseCommandBody(std::span<const std::uint8_t> body, std::uint32_t magic) {
    auto rest = ParsePlainBody(body, magic);
    if (!rest || rest->size() < 4) return std::nullopt;
    // args may be empty when the body ends right after the command.
    return CommandBody{LoadU32(rest->data()), rest->subspan(4)};
}

}  // namespace classroom
