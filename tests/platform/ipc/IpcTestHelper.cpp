// Test helper run as a separate process:
//   mutex NAME        opens the named mutex, prints Created/AlreadyExists/Failed,
//                     keeps it until standard input ends
//   take NAME         opens and takes it, prints Taken/NotTaken, holds it until
//                     standard input ends
//   send PIPE TEXT    sends TEXT as UTF-16LE with its NUL to the pipe, prints Sent/NotSent
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/Text.h"
#include "platform/ipc/LocalPipe.h"
#include "platform/ipc/NamedMutex.h"

namespace {

void Say(const char* word) {
    std::printf("%s\n", word);
    std::fflush(stdout);
}

void WaitForEndOfInput() {
    while (std::getchar() != EOF) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string command = argv[1];
    if (command == "mutex" || command == "take") {
        ipc::NamedMutex mutex;
        ipc::MutexOpen opened = mutex.Create(argv[2]);
        if (command == "mutex") {
            Say(opened == ipc::MutexOpen::Created ? "Created"
                : opened == ipc::MutexOpen::AlreadyExists ? "AlreadyExists" : "Failed");
        } else {
            Say(mutex.Take(Milliseconds(5000)) ? "Taken" : "NotTaken");
        }
        WaitForEndOfInput();
        return 0;
    }
    if (command == "send" && argc >= 4) {
        WString text = FromUtf8(argv[3]);
        std::vector<std::uint8_t> bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        bool sent = ipc::SendPipeMessage(argv[2], bytes, Milliseconds(3000)) == ipc::PipeSend::Sent;
        Say(sent ? "Sent" : "NotSent");
        return sent ? 0 : 1;
    }
    return 2;
}
