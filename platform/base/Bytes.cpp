/*
 * Out-of-line field writers and readers. Strings are laid into zero-filled slots of fixed size,
 * and every read goes through Bytes, which is where a short buffer ends the record.
 */
#include "Bytes.h"

ByteWriter& ByteWriter::Guid(const GUID& g) {
    auto b = GuidToBytes(g);
    return Bytes(b);
}

ByteWriter& ByteWriter::U16Field(WStringView text, std::size_t chars) {
    std::size_t at = buf_.size();
    buf_.resize(at + 2 * chars);
    WriteU16Field(std::span<std::uint8_t>(buf_).subspan(at, 2 * chars), text);
    return *this;
}

ByteWriter& ByteWriter::AnsiField(std::string_view text, std::size_t n) {
    std::size_t at = buf_.size();
    buf_.resize(at + n);
    WriteAnsiField(std::span<std::uint8_t>(buf_).subspan(at, n), text);
    return *this;
}

// An offset whose four bytes do not fit inside the buffer is ignored without notice.
void ByteWriter::PatchU32(std::size_t offset, std::uint32_t v) {
    if (offset + 4 <= buf_.size()) StoreU32(buf_.data() + offset, v);
}

GUID ByteReader::Guid() {
    auto b = Bytes(16);
    if (b.size() != 16) return GUID{};
    return GuidFromBytes(b.first<16>());
}

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t n) {
    // On a short read the position jumps to the end, so every later read of the same record also
    // fails.
    if (Remaining() < n) {
        ok_ = false;
        pos_ = data_.size();
        return {};
    }
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
}

WString ByteReader::U16Field(std::size_t chars) { return ReadU16Field(Bytes(2 * chars), chars); }

std::string ByteReader::AnsiField(std::size_t n) { return ReadAnsiField(Bytes(n), n); }
