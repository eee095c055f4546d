/*
 * Converts a CastRequest to its fixed 540-byte form and back. The form holds eleven flag bytes and
 * one zero pad byte, the audio and video ports at offsets 12 and 16, and then all 260 UTF-16 units
 * of the file name, which ends exactly at 540. Read takes the fields in the same order Write puts
 * them.
 */
#include "station/lesson/CastRequest.h"

#include "platform/base/Bytes.h"

void CastRequest::Write(std::span<std::uint8_t, kSize> out) const {
    ByteWriter w(kSize);
    w.U8(captureAudio).U8(captureVideo).U8(playFile).U8(recvAudio).U8(recvVideo).U8(recvFile);
    w.U8(sendAudio).U8(sendVideo).U8(grabAudio).U8(noReencode).U8(captureToAvi).U8(0);
    w.I32(audioPort).I32(videoPort);
    // Every unit is written, those after the terminator too, so the whole array survives the trip.
    for (char16_t c : file) w.U16(c);
    const auto& bytes = w.Data();
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

CastRequest CastRequest::Read(std::span<const std::uint8_t, kSize> in) {
    ByteReader r(in);
    CastRequest c;
    c.captureAudio = r.U8();
    c.captureVideo = r.U8();
    c.playFile = r.U8();
    c.recvAudio = r.U8();
    c.recvVideo = r.U8();
    c.recvFile = r.U8();
    c.sendAudio = r.U8();
    c.sendVideo = r.U8();
    c.grabAudio = r.U8();
    c.noReencode = r.U8();
    c.captureToAvi = r.U8();
    // Passes over the pad byte at offset 11.
    r.Skip(1);
    c.audioPort = r.I32();
    c.videoPort = r.I32();
    for (char16_t& ch : c.file) ch = r.U16();
    return c;
}
