// Type 1, magic 123459: command words on 236.2.5.N (the teacher on 2070, a
// student's answer 10010 on 2069). Body after magic and 0: u32 word, then
// its arguments.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "station/protocol/ClassPacket.h"
#include "station/protocol/CollectionBlock.h"
#include "station/protocol/CommandWords.h"
#include "station/protocol/OutPacket.h"
#include "station/protocol/RosterEntry.h"
#include "station/protocol/SoundOptionBlock.h"
#include "station/protocol/TextBlocks.h"

namespace classroom {

// A word without arguments to all students (3 copies).
OutPacket StudentCommandPacket(CommandWord word);
// A word without arguments to the listed students (6 copies).
OutPacket CommandToPacket(std::span<const std::uint32_t> targets, CommandWord word);
// A word with one u32 argument (6 copies).
OutPacket CommandArgPacket(CommandWord word, std::uint32_t value);
OutPacket ReclaimRequestPacket(const CollectionBlock& block);                    // 10009, 2
OutPacket ReclaimInfoPacket(std::uint32_t address, const CollectionBlock& block);  // 10010, 2
OutPacket ReclaimCommandPacket(std::uint32_t value);                             // 10011, 2
// StudentOpenDir, StudentSaveDir, TempDir, FTPDir, CollectDir as path blocks.
OutPacket DirectoriesPacket(const std::array<WString, 5>& directories);          // 10012, 2
OutPacket LanguagePacket(const LanguageBlock& block);                            // 10019, 2
OutPacket ChangeLanguagePacket(std::uint32_t value);                             // 10020, 2
OutPacket WfmNamePacket(WStringView name);                                       // 10021, 2
OutPacket WindowPosPacket(std::int32_t x, std::int32_t y);                       // 10022, 5
// The talk commands 10006 and 10007 with their two values (5 copies); this
// system's teacher sends none, the talk engine's own teacher side does.
OutPacket TalkCommandPacket(CommandWord word, std::uint32_t a, std::uint32_t b);
OutPacket OpenMediaPacket(WStringView path);                                     // 10023, 5
OutPacket SoundOptionsPacket(const SoundOptionBlock& block);                     // 10025, 5
OutPacket LoginStatePacket(std::uint32_t address, const RosterEntry& entry);     // 10026, 5

struct CollectionAnswer {
    std::uint32_t address = 0;
    CollectionBlock block;
    bool operator==(const CollectionAnswer&) const = default;
};
struct LoginState {
    std::uint32_t address = 0;
    RosterEntry entry;
    bool operator==(const LoginState&) const = default;
};

// Readers of the arguments (CommandBody::args of a type-1 body); nothing
// when the arguments are shorter than the layout.
std::optional<std::uint32_t> ReadU32Arg(std::span<const std::uint8_t> args);  // 10008, 10011, 10020
// Two u32 values: the window position (10022) and the talk words (10006, 10007).
std::optional<std::array<std::uint32_t, 2>> ReadTwoU32Args(std::span<const std::uint8_t> args);
std::optional<CollectionBlock> ReadReclaimRequest(std::span<const std::uint8_t> args);
std::optional<CollectionAnswer> ReadReclaimInfo(std::span<const std::uint8_t> args);
std::optional<std::array<WString, 5>> ReadDirectories(std::span<const std::uint8_t> args);
std::optional<LanguageBlock> ReadLanguage(std::span<const std::uint8_t> args);
std::optional<PathBlock> ReadPathArg(std::span<const std::uint8_t> args);  // 10021, 10023
std::optional<SoundOptionBlock> ReadSoundOptions(std::span<const std::uint8_t> args);
std::optional<LoginState> ReadLoginState(std::span<const std::uint8_t> args);

}  // namespace classroom
