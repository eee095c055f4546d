// libFuzzer entry over the WAV file reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "WaveFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!wavefuzz::RunOne({data, size})) std::abort();
    return 0;
}
