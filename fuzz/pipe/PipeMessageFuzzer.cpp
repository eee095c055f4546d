// The message a second start of the program hands over through the local
// pipe: UTF-16LE path bytes with a terminating NUL, read with the station's
// limit. The path read never exceeds the limit nor holds a NUL, and a path
// written the way a second start writes it reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/base/Text.h"

namespace {

constexpr std::size_t kMaxPathChars = 259;  // CPipeChannel::kMaxPathChars

void Check(bool promise) {
    if (!promise) std::abort();
}

std::vector<std::uint8_t> Encode(WStringView path) {
    std::vector<std::uint8_t> message;
    for (char16_t c : path) {
        message.push_back(static_cast<std::uint8_t>(c & 0xFF));
        message.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    message.push_back(0);
    message.push_back(0);
    return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const WString path = ReadU16Field(std::span<const std::uint8_t>(data, size), kMaxPathChars);
    Check(path.size() <= kMaxPathChars);
    Check(path.find(u'\0') == WString::npos);
    Check(ReadU16Field(Encode(path), kMaxPathChars) == path);
    (void)ToUtf8(path);
    return 0;
}
