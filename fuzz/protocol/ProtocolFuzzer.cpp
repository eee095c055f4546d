// libFuzzer entry over the class-room datagram filter and body readers.
#include <cstddef>
#include <cstdint>

#include "ProtocolFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    protofuzz::RunOne({data, size});
    return 0;
}
