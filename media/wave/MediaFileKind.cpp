/*
 * Classifies a media path by its extension, compared without regard to case, and returns one of
 * the kMedia kind codes. Only "mpg" files are opened: their first 16 bytes decide between CDXA,
 * MPEG-2 program, transport stream and MPEG system. IsVideoKind and IsAudioOnlyKind group kind
 * codes by their numeric values and return 1 or 0.
 */
#include "media/wave/MediaFileKind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "platform/base/UniqueFd.h"

namespace {

bool IsOneOf(WStringView ext, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
        if (EqualsNoCase(ext, name)) return true;
    }
    return false;
}

}  // namespace

int MpgKindFromHeader(const std::uint8_t* b, std::size_t size) {
    // Fewer than 16 bytes, or no bytes at all, falls back to MPEG system.
    if (!b || size < 16) return kMediaMpegSystem;
    if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "CDXA", 4) == 0 && std::memcmp(b + 12, "fmt ", 4) == 0)
        return kMediaCdxa;
    // Pack start code 00 00 01 BA followed by a byte whose top two bits are 01, the MPEG-2 form of
    // the pack header.
    if (b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA && (b[4] & 0xC0) == 0x40) return kMediaMpeg2Program;
    // 0x47 is the transport stream sync byte.
    if (b[0] == 0x47) return kMediaTransportStream;
    return kMediaMpegSystem;
}

namespace {

int SniffMpg(WStringView path) {
    std::uint8_t head[16];
    std::size_t got = 0;
    const UniqueFd fd(::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd) {
        // Loops over short reads and stops at end of file or error. If the open fails, got stays
        // 0, so the uninitialised bytes are never looked at.
        while (got < sizeof head) {
            const ssize_t n = ::read(fd.Get(), head + got, sizeof head - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    }
    return MpgKindFromHeader(head, got);
}

}  // namespace

int GetMediaFileKind(WStringView path) {
    // Uses the last dot in the whole path: "a.b.mp3" gives "mp3", and a dot only in a directory
    // name gives a non-matching tail, so kMediaOther.
    const std::size_t dot = path.rfind(u'.');
    if (dot == WStringView::npos) return kMediaNoExtension;
    const WStringView ext = path.substr(dot + 1);
    if (IsOneOf(ext, {u"mpg"})) return SniffMpg(path);
    if (IsOneOf(ext, {u"mp1", u"mp2", u"mp3", u"mpa"})) return kMediaMpegAudio;
    if (IsOneOf(ext, {u"mpv"})) return kMediaMpegVideo;
    if (IsOneOf(ext, {u"m2v"})) return kMediaMpeg2Video;
    if (IsOneOf(ext, {u"m2a"})) return kMediaM2a;
    if (IsOneOf(ext, {u"vob", u"m2s"})) return kMediaMpeg2Program;
    if (IsOneOf(ext, {u"dat"})) return kMediaVideoCd;
    if (IsOneOf(ext, {u"avi"})) return kMediaAvi;
    if (IsOneOf(ext, {u"mp4"})) return kMediaMp4;
    if (IsOneOf(ext, {u"wav"})) return kMediaWav;
    if (IsOneOf(ext, {u"m3u"})) return kMediaPlayList;
    if (IsOneOf(ext, {u"cda"})) return kMediaCdAudio;
    if (IsOneOf(ext, {u"mid", u"rmi"})) return kMediaMidi;
    // "mpeg" maps straight to MPEG system without sniffing, unlike "mpg".
    if (IsOneOf(ext, {u"mpeg"})) return kMediaMpegSystem;
    if (IsOneOf(ext, {u"mov", u"qt"})) return kMediaQuickTime;
    if (IsOneOf(ext, {u"au", u"snd", u"aif", u"aifc", u"aiff"})) return kMediaAu;
    if (IsOneOf(ext, {u"asf", u"asx", u"wmv"})) return kMediaWindowsMedia;
    if (IsOneOf(ext, {u"wma"})) return kMediaWindowsAudio;
    if (IsOneOf(ext, {u"ra", u"ram", u"rm", u"rmm"})) return kMediaReal;
    return kMediaOther;
}

// Returns int, not bool, with 1 only for the listed kind values.
int IsVideoKind(int kind) {
    switch (kind) {
    case 2: case 3: case 4: case 6: case 7: case 8: case 9: case 10: case 11: return 1;
    default: return 0;
    }
}

int IsAudioOnlyKind(int kind) {
    switch (kind) {
    case 1: case 12: case 14: case 19: return 1;
    default: return 0;
    }
}
