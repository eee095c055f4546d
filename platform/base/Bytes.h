// Explicit little-endian layouts: every record that goes to a file or the
// network is written and read field by field through these two classes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "Guid.h"
#include "Text.h"

// Appends fields to a growing byte vector, or writes into a fixed span.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t reserve) { buf_.reserve(reserve); }

    ByteWriter& U8(std::uint8_t v) { buf_.push_back(v); return *this; }
    ByteWriter& U16(std::uint16_t v) { return Le(v, 2); }
    ByteWriter& U32(std::uint32_t v) { return Le(v, 4); }
    ByteWriter& U64(std::uint64_t v) { return Le(v, 8); }
    ByteWriter& I16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
    ByteWriter& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    ByteWriter& I64(std::int64_t v) { return U64(static_cast<std::uint64_t>(v)); }
    ByteWriter& F32(float v) { std::uint32_t u; std::memcpy(&u, &v, 4); return U32(u); }
    ByteWriter& F64(double v) { std::uint64_t u; std::memcpy(&u, &v, 8); return U64(u); }
    ByteWriter& Guid(const GUID& g);
    ByteWriter& Bytes(std::span<const std::uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); return *this; }
    ByteWriter& Zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); return *this; }
    // A UTF-16 field of chars characters (terminated, zero-filled).
    ByteWriter& U16Field(WStringView text, std::size_t chars);
    // An 8-bit field of n bytes (terminated, zero-filled).
    ByteWriter& AnsiField(std::string_view text, std::size_t n);
    // Pads with zeros up to an absolute size.
    ByteWriter& PadTo(std::size_t size) { if (buf_.size() < size) Zeros(size - buf_.size()); return *this; }

    std::size_t Size() const { return buf_.size(); }
    const std::vector<std::uint8_t>& Data() const { return buf_; }
    std::vector<std::uint8_t> Take() { return std::move(buf_); }

    // Overwrites 4 bytes at an earlier offset (sizes known only at the end).
    void PatchU32(std::size_t offset, std::uint32_t v);

private:
    ByteWriter& Le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> buf_;
};

// Reads fields from untrusted bytes. A read past the end yields zeros and
// clears Ok(); callers check Ok() once after reading a record.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::uint8_t U8() { return static_cast<std::uint8_t>(Le(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Le(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Le(4)); }
    std::uint64_t U64() { return Le(8); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
    float F32() { std::uint32_t u = U32(); float f; std::memcpy(&f, &u, 4); return f; }
    double F64() { std::uint64_t u = U64(); double d; std::memcpy(&d, &u, 8); return d; }
    GUID Guid();
    // n bytes as a sub-span (empty and !Ok() when fewer remain).
    std::span<const std::uint8_t> Bytes(std::size_t n);
    void Skip(std::size_t n) { (void)Bytes(n); }
    WString U16Field(std::size_t chars);
    std::string AnsiField(std::size_t n);

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return data_.size() - pos_; }
    bool Ok() const { return ok_; }
    void Seek(std::size_t pos) { if (pos > data_.size()) { ok_ = false; pos_ = data_.size(); } else pos_ = pos; }

private:
    std::uint64_t Le(int n) {
        if (Remaining() < static_cast<std::size_t>(n)) { ok_ = false; pos_ = data_.size(); return 0; }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= std::uint64_t(data_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Single-value helpers for fixed offsets inside a buffer (bounds-checked by the caller).
inline std::uint32_t LoadU32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
inline void StoreU32(std::uint8_t* p, std::uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i)); }
inline std::uint16_t LoadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline void StoreU16(std::uint8_t* p, std::uint16_t v) { p[0] = static_cast<std::uint8_t>(v); p[1] = static_cast<std::uint8_t>(v >> 8); }
inline std::uint64_t LoadU64(const std::uint8_t* p) { return LoadU32(p) | std::uint64_t(LoadU32(p + 4)) << 32; }
inline void StoreU64(std::uint8_t* p, std::uint64_t v) { StoreU32(p, static_cast<std::uint32_t>(v)); StoreU32(p + 4, static_cast<std::uint32_t>(v >> 32)); }
