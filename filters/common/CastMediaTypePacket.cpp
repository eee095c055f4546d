/*
 * Builds and parses the media type announcement. The writer lays out magic, image, format bytes
 * and the length field at their fixed offsets; the reader reuses the block parser on the bytes
 * before the length field.
 */
#include "filters/common/CastMediaTypePacket.h"

#include <algorithm>

#include "platform/base/Bytes.h"

std::optional<CastMediaTypePacket> MakeCastMediaTypePacket(const AM_MEDIA_TYPE& mt) {
    const auto format = FormatBytes(mt);
    if (format.size() > kCastMediaTypeMaxFormat) return std::nullopt;
    AM_MEDIA_TYPE shown = mt;
    // cbFormat is set to the bytes actually written behind the image, so the image and the format
    // agree.
    shown.cbFormat = static_cast<ULONG>(format.size());

    ByteWriter w(kCastMediaTypePacketSize);
    w.U16(CAST_MAGIC_MEDIATYPE);
    WriteMediaTypeImage(w, shown);
    w.Bytes(format);
    // Pads to offset 516 so the length field lands there whatever the format size: a 20-byte
    // format ends at 94, and 422 padding bytes follow.
    w.PadTo(kCastMediaTypeLengthOffset);
    w.U32(static_cast<std::uint32_t>(format.size() + kMediaTypeImageSize));
    w.PadTo(kCastMediaTypePacketSize);

    CastMediaTypePacket packet{};
    std::copy(w.Data().begin(), w.Data().end(), packet.begin());
    return packet;
}

std::optional<CMediaType> ReadCastMediaTypePacket(std::span<const std::uint8_t> received) {
    // Fewer than 74 bytes cannot hold the magic and the whole image.
    if (received.size() < kCastMediaTypeFormatOffset) return std::nullopt;
    if (LoadU16(received.data()) != CAST_MAGIC_MEDIATYPE) return std::nullopt;
    // The image and the format behind it have the MediaTypeBlock layout.
    const auto body = received.subspan(kCastMediaTypeOffset,
                                       std::min(received.size(), kCastMediaTypeLengthOffset) - kCastMediaTypeOffset);
    // Capping the format at 442 rejects any cbFormat that would run into the typeLength field.
    return MediaTypeFromBlock(body, kCastMediaTypeMaxFormat);
}
