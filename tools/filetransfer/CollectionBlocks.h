// The collection's 1024-byte blocks on TCP: a UTF-16LE text of at most 511
// characters, NUL-terminated, at the start; the rest is filler.
//   begin  ".RECVBEGIN" '"' source path on the student '"' destination folder
//   end    ".RECVEND"
//   exit   ".EXIT"
//   header destination path '"' file size (signed 32-bit decimal) '"' total
//          bytes of the request (64-bit decimal); the file's bytes follow.
// The parser takes untrusted bytes; numbers out of range are refused.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/base/Text.h"

namespace ft {

inline constexpr std::size_t kBlockSize = 1024;
inline constexpr std::size_t kBlockChars = 511;  // without the NUL
using Block = std::array<std::uint8_t, kBlockSize>;

// Nothing when the text is longer than kBlockChars.
std::optional<Block> TextBlock(WStringView text);
std::optional<Block> BeginBlock(WStringView sourcePath, WStringView destFolder);
Block EndBlock();
Block ExitBlock();
std::optional<Block> HeaderBlock(WStringView destPath, std::int32_t size, std::int64_t total);

enum class BlockKind { Begin, End, Exit, Header, Invalid };

struct ParsedBlock {
    BlockKind kind = BlockKind::Invalid;
    WString sourcePath;  // begin: without trailing separator
    WString destFolder;  // begin: with a trailing backslash
    WString path;        // header
    std::int32_t size = 0;   // header: 0 .. 2^31 - 1
    std::int64_t total = 0;  // header: 0 or more
};

// The block's text up to its NUL (at most kBlockChars characters).
WString BlockText(std::span<const std::uint8_t, kBlockSize> block);
ParsedBlock ParseBlock(std::span<const std::uint8_t, kBlockSize> block);

}  // namespace ft
