/*
 * Wraps one pipe server that reads handed-over paths, plus a static client send. Paths travel as
 * UTF-16LE bytes followed by a two-byte NUL.
 */
#include "station/app/CPipeChannel.h"

#include <cstdint>
#include <vector>

bool CPipeChannel::CreatePipe(int flag) {
    flag_ = flag;
    return server_.Create(kPipeName);
}

bool CPipeChannel::ReadPipe(WString& path, const Event& stop) {
    std::vector<std::uint8_t> message;
    for (;;) {
        const auto result = server_.ReadMessage(message, stop);
        // A time-out just repeats the wait; any other result ends with false.
        if (result == ipc::PipeServer::Result::Message) break;
        if (result != ipc::PipeServer::Result::TimedOut) return false;
    }
    path = ReadU16Field(message, kMaxPathChars);
    return true;
}

CPipeChannel::HandOver CPipeChannel::WritePipe(WStringView path, Milliseconds timeout) {
    // Checked before sending, so a 260-character path is refused here instead of being cut by the
    // reader.
    if (path.size() > kMaxPathChars) return HandOver::TooLong;
    std::vector<std::uint8_t> message;
    message.reserve((path.size() + 1) * 2);
    for (char16_t c : path) {
        // Low byte first: "AB" becomes 41 00 42 00, then 00 00.
        message.push_back(static_cast<std::uint8_t>(c & 0xFF));
        message.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    message.push_back(0);
    message.push_back(0);
    switch (ipc::SendPipeMessage(kPipeName, message, timeout)) {
    case ipc::PipeSend::Sent: return HandOver::Taken;
    case ipc::PipeSend::NoServer: return HandOver::NoStation;
    case ipc::PipeSend::TooLong: return HandOver::TooLong;
    default: return HandOver::Failed;
    }
}

bool CPipeChannel::ClosePipe() {
    server_.Close();
    return true;
}
