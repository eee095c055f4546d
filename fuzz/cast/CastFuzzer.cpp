// libFuzzer entry over what the multicast source's pins make of a datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CastFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!castfuzz::RunOne({data, size})) std::abort();
    return 0;
}
