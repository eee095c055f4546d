// Helpers shared by the fixed-size records of the class-room packets. Each
// record type T has T::kSize and the overloads
//   void WriteRecord(ByteWriter&, const T&)   (writes exactly T::kSize bytes)
//   void ReadRecord(ByteReader&, T&)          (reads exactly T::kSize bytes)
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/Bytes.h"
#include "platform/base/Text.h"

namespace classroom {

// A UTF-16 field of chars characters: the text read up to its terminator and
// never longer than chars - 1, so it fits the field again with its 0.
inline WString ReadTextField(ByteReader& r, std::size_t chars) {
    return ReadU16Field(r.Bytes(2 * chars), chars == 0 ? 0 : chars - 1);
}
// Writes text cut to chars - 1, terminated, zero-filled.
inline void WriteTextField(ByteWriter& w, WStringView text, std::size_t chars) { w.U16Field(text, chars); }

template <class T>
std::vector<std::uint8_t> RecordBytes(const T& record) {
    ByteWriter w(T::kSize);
    WriteRecord(w, record);
    return w.Take();
}

// The record from the first T::kSize bytes; nothing when fewer are given.
template <class T>
std::optional<T> RecordFromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < T::kSize) return std::nullopt;
    ByteReader r(bytes.first(T::kSize));
    T record{};
    ReadRecord(r, record);
    if (!r.Ok()) return std::nullopt;
    return record;
}

}  // namespace classroom
