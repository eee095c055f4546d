/*
 * Thin wrappers that pass the sizes the receiving filter uses to the block conversions.
 */
#include "filters/common/CastMediaTypeBlock.h"

bool WriteMediaTypeBlock(const AM_MEDIA_TYPE& mt, std::span<std::uint8_t> out) { return MediaTypeToBlock(mt, out); }

std::optional<CMediaType> ReadMediaTypeBlockCopy(std::span<const std::uint8_t, kMediaTypeBlockCopySize> copy) {
    return MediaTypeFromBlock(copy, kMediaTypeBlockMaxFormat);
}
