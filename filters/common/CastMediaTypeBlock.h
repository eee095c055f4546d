// MediaTypeBlock: how the program hands a media type to the multicast source
// filter. An AM_MEDIA_TYPE image of 72 bytes (pointer fields 0) followed at
// offset 72 by its cbFormat format bytes. The program keeps a 300-byte block
// for audio and a 1600-byte block for video; the receiving filter copies
// exactly the first 200 bytes, so a block it takes holds at most 128 format
// bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/dshow/MediaType.h"

inline constexpr std::size_t kAudioMediaTypeBlockSize = 300;
inline constexpr std::size_t kVideoMediaTypeBlockSize = 1600;
// What the receiving filter copies of a block, and the format it can hold.
inline constexpr std::size_t kMediaTypeBlockCopySize = 200;
inline constexpr std::size_t kMediaTypeBlockMaxFormat = kMediaTypeBlockCopySize - kMediaTypeImageSize;  // 128

// Writes mt as a block into out (zero-filled behind it); false and nothing
// written when the image and format do not fit.
bool WriteMediaTypeBlock(const AM_MEDIA_TYPE& mt, std::span<std::uint8_t> out);

// The media type of the 200-byte copy a receiver keeps: the first 60 bytes
// of the image and cbFormat format bytes from offset 72. Nothing when
// cbFormat exceeds 128 (the copy would hold an incomplete format).
std::optional<CMediaType> ReadMediaTypeBlockCopy(std::span<const std::uint8_t, kMediaTypeBlockCopySize> copy);
