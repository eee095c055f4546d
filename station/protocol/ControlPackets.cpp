/*
 * Builds and parses the type-0 control bodies for invitation, login, roster reply, monitor
 * selection, late join and logout. Each builder starts the body with the control magic and its
 * command through BeginBody, appends fields in wire order, and passes the writer to MakePacket
 * with a copy count. The reply and late join also pass a single target address. Each reader takes
 * only the arguments after the command and returns nothing when they are too short or malformed,
 * so callers match the command first and then pick the reader.
 */
#include "station/protocol/ControlPackets.h"

namespace classroom {

OutPacket LoginInvitePacket() {
    ByteWriter w = BeginBody(kMagicControl, kCmdInvite);
    return MakePacket(kTypeControl, w, 3);
}

OutPacket LoginPacket(const LoginRequest& login) {
    ByteWriter w = BeginBody(kMagicControl, kCmdLogin);
    w.U32(login.address).U8(login.loggedIn);
    // The name with its terminator, no longer than a computer name can be.
    WStringView name = login.computerName;
    // find returns npos when there is no NUL, so min falls back to 255 characters; a 300-character
    // name goes out as its first 255 characters plus the terminator written below, 512 bytes in
    // all.
    name = name.substr(0, std::min(name.find(u'\0'), kComputerNameChars - 1));
    for (char16_t c : name) w.U16(c);
    w.U16(0);
    return MakePacket(kTypeControl, w, 2);
}

OutPacket LoginReplyPacket(const LoginReply& reply) {
    ByteWriter w = BeginBody(kMagicControl, kCmdLoginReply);
    w.U32(reply.address).U32(reply.result);
    WriteRecord(w, reply.entry);
    const std::uint32_t target = reply.address;
    // Passing the student's own address as the only target sends the reply to that station, while
    // the builders without targets reach every station of the group.
    return MakePacket(kTypeControl, w, 5, std::span(&target, 1));
}

OutPacket MonitorSelectPacket(std::uint32_t address) {
    ByteWriter w = BeginBody(kMagicControl, kCmdMonitorSelect);
    w.U32(address);
    return MakePacket(kTypeControl, w, 5);
}

OutPacket LateJoinPacket(const LateJoin& record) {
    ByteWriter w = BeginBody(kMagicControl, kCmdLateJoin);
    w.U32(record.address).U32(record.teachMode);
    WriteRecord(w, record.master);
    WriteRecord(w, record.slave);
    w.Bytes(record.playState).Bytes(record.step);
    WriteRecord(w, record.entry);
    const std::uint32_t target = record.address;
    // Like the login reply, the late-join record goes only to the student it names.
    return MakePacket(kTypeControl, w, 3, std::span(&target, 1));
}

OutPacket LogoutPacket(std::uint32_t address) {
    ByteWriter w = BeginBody(kMagicControl, kCmdLogout);
    w.U32(address);
    return MakePacket(kTypeControl, w, 3);
}

std::optional<LoginRequest> ReadLoginRequest(std::span<const std::uint8_t> args) {
    if (args.size() < 5) return std::nullopt;
    LoginRequest login;
    login.address = LoadU32(args.data());
    login.loggedIn = args[4];
    // The name starts at an odd offset of the body; it must end with its
    // terminator inside the datagram and within a computer name's length.
    auto text = args.subspan(5);
    // Reading stops at the end of the datagram or at 256 characters, whichever comes first: with 7
    // bytes after the flag, chars is 3 and the odd last byte is ignored.
    std::size_t chars = std::min(text.size() / 2, kComputerNameChars);
    for (std::size_t i = 0; i < chars; ++i) {
        char16_t c = LoadU16(text.data() + 2 * i);
        if (c == 0) return login;
        login.computerName.push_back(c);
    }
    // Without a terminator in that range, because the datagram ran out or the name passed 255
    // characters, the whole request is rejected rather than cut short.
    return std::nullopt;
}

std::optional<LoginReply> ReadLoginReply(std::span<const std::uint8_t> args) {
    if (args.size() < 8 + RosterEntry::kSize) return std::nullopt;
    ByteReader r(args);
    LoginReply reply;
    reply.address = r.U32();
    reply.result = r.U32();
    ReadRecord(r, reply.entry);
    // Ok is checked once after all fields, so a failed read anywhere discards the partly filled
    // reply.
    if (!r.Ok()) return std::nullopt;
    return reply;
}

std::optional<std::uint32_t> ReadAddressArg(std::span<const std::uint8_t> args) {
    if (args.size() < 4) return std::nullopt;
    return LoadU32(args.data());
}

std::optional<LateJoin> ReadLateJoin(std::span<const std::uint8_t> args) {
    if (args.size() < LateJoin::kArgsSize) return std::nullopt;
    ByteReader r(args);
    LateJoin rec;
    rec.address = r.U32();
    rec.teachMode = r.U32();
    ReadRecord(r, rec.master);
    ReadRecord(r, rec.slave);
    auto state = r.Bytes(kWavePlayStateSize);
    auto step = r.Bytes(kStepRecordSize);
    ReadRecord(r, rec.entry);
    if (!r.Ok()) return std::nullopt;
    std::copy(state.begin(), state.end(), rec.playState.begin());
    std::copy(step.begin(), step.end(), rec.step.begin());
    return rec;
}

}  // namespace classroom
