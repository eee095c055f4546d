// Type 0, magic 123456: login and roster commands on 236.2.6.N. Body after
// magic, 0 and the command:
//   100 invite        nothing                                   3 copies, all
//   101 login         u32 own IPv4; u8 logged-in; computer name as
//                     terminated UTF-16 (2 x (length + 1) bytes)  2 copies, all
//   102 login reply   u32 student IPv4; u32 result; ROSTER_ENTRY  5 copies, the student
//   103 monitor       u32 IPv4 of the monitored student (8080: none) 5 copies, all
//   104 late join     u32 student IPv4; u32 teach mode; master and slave
//                     recording formats; WavePlayState; STEP_RECORD;
//                     ROSTER_ENTRY                               3 copies, the student
//   105 logout        u32 IPv4 of the station that leaves         3 copies, all
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "station/protocol/CarriedBlocks.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/OutPacket.h"
#include "station/protocol/RecordFormat.h"
#include "station/protocol/RosterEntry.h"

namespace classroom {

constexpr std::uint32_t kCmdInvite = 100;
constexpr std::uint32_t kCmdLogin = 101;
constexpr std::uint32_t kCmdLoginReply = 102;
constexpr std::uint32_t kCmdMonitorSelect = 103;
constexpr std::uint32_t kCmdLateJoin = 104;
constexpr std::uint32_t kCmdLogout = 105;
constexpr std::uint32_t kMonitorNobody = 8080;
// A computer name on the wire: at most 255 characters and its terminator.
constexpr std::size_t kComputerNameChars = 256;

struct LoginRequest {
    std::uint32_t address = 0;
    std::uint8_t loggedIn = 0;
    WString computerName;
    bool operator==(const LoginRequest&) const = default;
};
struct LoginReply {
    std::uint32_t address = 0;
    std::uint32_t result = 0;
    RosterEntry entry;
    bool operator==(const LoginReply&) const = default;
};
struct LateJoin {
    static constexpr std::size_t kArgsSize = 8 + 2 * RecordFormat::kSize + kWavePlayStateSize +
                                             kStepRecordSize + RosterEntry::kSize;  // 4484
    std::uint32_t address = 0;
    std::uint32_t teachMode = 0;
    RecordFormat master;
    RecordFormat slave;
    WavePlayStateBytes playState{};
    StepRecordBytes step{};
    RosterEntry entry;
    bool operator==(const LateJoin&) const = default;
};

OutPacket LoginInvitePacket();
OutPacket LoginPacket(const LoginRequest& login);
OutPacket LoginReplyPacket(const LoginReply& reply);
OutPacket MonitorSelectPacket(std::uint32_t address);
OutPacket LateJoinPacket(const LateJoin& record);
OutPacket LogoutPacket(std::uint32_t address);

// Readers of the arguments (CommandBody::args of a type-0 body). The login
// name must be terminated within the datagram and 256 characters.
std::optional<LoginRequest> ReadLoginRequest(std::span<const std::uint8_t> args);
std::optional<LoginReply> ReadLoginReply(std::span<const std::uint8_t> args);
std::optional<std::uint32_t> ReadAddressArg(std::span<const std::uint8_t> args);  // 103, 105
std::optional<LateJoin> ReadLateJoin(std::span<const std::uint8_t> args);

}  // namespace classroom
