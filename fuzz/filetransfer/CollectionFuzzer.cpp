// libFuzzer entry over the collection's command and header blocks.
#include <cstddef>
#include <cstdint>

#include "TransferFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ftfuzz::CollectionInput(data, size);
    return 0;
}
