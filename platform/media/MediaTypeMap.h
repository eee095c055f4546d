// The media types of compressed streams. A video stream is MEDIATYPE_Video
// with a VIDEOINFOHEADER whose biCompression is the stream's FOURCC (codec
// extradata behind the bitmap header, counted in biSize); an audio stream is
// MEDIATYPE_Audio with a WAVEFORMATEX of the stream's format tag (extradata
// behind it, counted in cbSize). The subtype is the FOURCC or the format tag
// in the FOURCC pattern (MP43, DIV3, MPEG audio 0x50/0x55, WMA 0x161, PCM 1
// ...); a codec that has neither gets a private subtype carrying its FFmpeg
// codec id, so our own decoders still recognise it.
#pragma once
#include <optional>

#include "platform/dshow/MediaType.h"
#include "platform/media/AvCommon.h"

namespace avm {

// The type of a stream, nullopt for a stream that is neither audio nor video.
std::optional<CMediaType> MediaTypeForStream(const AVCodecParameters& par, AVRational frameRate);
// The FFmpeg codec parameters of such a type (codec id and tag, picture size,
// sample rate, channels, bits, block align, bit rate, extradata). False when
// the type names no codec FFmpeg knows.
bool CodecParametersFromMediaType(const AM_MEDIA_TYPE& mt, AVCodecParameters* par);
// The codec a type names, AV_CODEC_ID_NONE when none.
AVCodecID CodecIdOfMediaType(const AM_MEDIA_TYPE& mt);
// The private subtype of a codec id (no FOURCC or format tag).
GUID PrivateCodecSubtype(AVCodecID id);
// The average frame time of a video type's format block (0 when none).
REFERENCE_TIME AvgTimePerFrameOf(const AM_MEDIA_TYPE& mt);

}  // namespace avm
