// The text blocks of the class-room packets, each a u32 and a UTF-16 field:
//   chat message block (6,004 bytes): u32 IPv4 of the writer, wchar[3000]
//   notice block (6,004 bytes): u32 0, wchar[3000]
//   path block (532 bytes): u32 0, wchar[264]
//   language block (524 bytes): u32, wchar[260]
#pragma once
#include <cstdint>

#include "station/protocol/Record.h"

namespace classroom {

struct ChatBlock {
    static constexpr std::size_t kSize = 6004;
    static constexpr std::size_t kTextChars = 3000;
    std::uint32_t address = 0;
    WString line;  // at most 2999 characters
    bool operator==(const ChatBlock&) const = default;
};
void WriteRecord(ByteWriter& w, const ChatBlock& block);
void ReadRecord(ByteReader& r, ChatBlock& block);

struct NoticeBlock {
    static constexpr std::size_t kSize = 6004;
    static constexpr std::size_t kTextChars = 3000;
    std::uint32_t lead = 0;
    WString text;
    bool operator==(const NoticeBlock&) const = default;
};
void WriteRecord(ByteWriter& w, const NoticeBlock& block);
void ReadRecord(ByteReader& r, NoticeBlock& block);

struct PathBlock {
    static constexpr std::size_t kSize = 532;
    static constexpr std::size_t kPathChars = 264;
    std::uint32_t lead = 0;
    WString path;  // at most 263 characters
    bool operator==(const PathBlock&) const = default;
};
void WriteRecord(ByteWriter& w, const PathBlock& block);
void ReadRecord(ByteReader& r, PathBlock& block);

struct LanguageBlock {
    static constexpr std::size_t kSize = 524;
    static constexpr std::size_t kNameChars = 260;
    std::uint32_t lead = 0;
    WString name;  // at most 259 characters
    bool operator==(const LanguageBlock&) const = default;
};
void WriteRecord(ByteWriter& w, const LanguageBlock& block);
void ReadRecord(ByteReader& r, LanguageBlock& block);

}  // namespace classroom
