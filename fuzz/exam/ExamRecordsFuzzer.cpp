// libFuzzer entry over the lesson-item and answer-sheet readers.
#include <cstddef>
#include <cstdint>

#include "ExamFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    examfuzz::RunOne({data, size});
    return 0;
}
