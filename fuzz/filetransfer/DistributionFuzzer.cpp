// libFuzzer entry over the distribution's packet bodies and a receiver.
#include <cstddef>
#include <cstdint>

#include "TransferFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ftfuzz::DistributionInput(data, size);
    return 0;
}
