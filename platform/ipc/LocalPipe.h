// A local pipe between processes of one user: one server that receives one
// message per client, and clients that connect and send one message. Made
// of a Unix-domain packet socket in the runtime folder, named after the pipe
// name ("\\.\pipe\" prefix dropped, the rest sanitised). Messages are bytes;
// the station sends a UTF-16LE path.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/UniqueFd.h"

namespace ipc {

// Native path of the socket of a pipe name; empty without a runtime folder.
std::string PipeSocketPath(std::string_view pipeName);

class PipeServer {
public:
    // The longest message a read returns; the rest of a longer one is dropped.
    static constexpr std::size_t kMaxMessage = 1024;
    // How long a connected client has to send its message. Clients are
    // waited for together: a silent one never delays another.
    static constexpr Milliseconds kClientTimeout{1000};
    // Connected clients waited for at once; beyond this the oldest is dropped.
    static constexpr std::size_t kMaxPendingClients = 64;

    PipeServer() = default;
    ~PipeServer();  // Close()
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // Creates the server end; false when it cannot, or when another server
    // of that name is alive (there is exactly one).
    bool Create(std::string_view pipeName);
    bool IsOpen() const;

    enum class Result { Message, Stopped, TimedOut, Closed };
    // Waits for a client and reads its message. A client that sends nothing
    // in time, or another user's client, is dropped and the wait goes on.
    // Returns promptly when stop is set (the signal is not consumed) or when
    // another thread closes the server.
    Result ReadMessage(std::vector<std::uint8_t>& message, const Event& stop,
                       std::optional<Milliseconds> timeout = kInfinite);
    // Closes the server end and removes its socket; safe while another
    // thread waits in ReadMessage.
    void Close();

private:
    struct Pending {
        UniqueFd fd;
        std::chrono::steady_clock::time_point until;
    };
    void AcceptClients(int listenFd);
    void DropPending(std::size_t index);
    void DropExpired();

    Event closing_{true, false};
    std::mutex readMutex_;  // held by ReadMessage; Close waits for it
    std::vector<Pending> pending_;  // under readMutex_
    mutable std::mutex stateMutex_;
    UniqueFd listenFd_;
    UniqueFd lockFd_;
    std::string path_;
};

enum class PipeSend { Sent, NoServer, TooLong, Failed };
// Connects to the server of pipeName, retrying until timeout (the server
// may not listen yet), and sends message: Sent, NoServer (none answered in
// time), TooLong (over kMaxSendBytes, nothing sent) or Failed.
constexpr std::size_t kMaxSendBytes = 64 * 1024;
PipeSend SendPipeMessage(std::string_view pipeName, std::span<const std::uint8_t> message, Milliseconds timeout);

}  // namespace ipc
