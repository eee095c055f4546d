// TCP streams and listeners whose every wait is interruptible: each blocking
// call polls the socket together with a stop event and an optional time-out,
// so no thread is ever stuck in connect, accept, read or write. Descriptors
// are close-on-exec and non-blocking; writes never raise SIGPIPE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/base/Event.h"
#include "platform/base/UniqueFd.h"
#include "platform/net/Endpoint.h"

namespace net {

enum class IoStatus {
    Ok,
    Closed,    // the peer ended the stream (or refused the connection)
    Stopped,   // the stop event was set
    TimedOut,  // no progress within the time-out
    Failed,    // any other error
};

class TcpStream {
public:
    TcpStream() = default;  // closed
    explicit TcpStream(UniqueFd fd) : fd_(std::move(fd)) {}

    // Connects to `to`, waiting at most timeout (and no longer than until
    // stop is set). Invalid on failure; status says why.
    static TcpStream Connect(Endpoint to, Milliseconds timeout, const Event& stop, IoStatus* status = nullptr);

    bool Valid() const { return fd_.Valid(); }
    int Fd() const { return fd_.Get(); }
    void Close() { fd_.Reset(); }
    Endpoint Peer() const;

    // Fills buffer completely. idle bounds each wait for more bytes (nothing
    // arriving for that long is TimedOut). got (optional) is the number of
    // bytes stored, also when the read ends early.
    IoStatus ReadFull(std::span<std::uint8_t> buffer, const Event& stop,
                      std::optional<Milliseconds> idle = kInfinite, std::size_t* got = nullptr);
    // Reads what has arrived, at least one byte, into buffer.
    IoStatus ReadSome(std::span<std::uint8_t> buffer, std::size_t& got, const Event& stop,
                      std::optional<Milliseconds> timeout = kInfinite);
    // Writes every byte; idle bounds each wait for room.
    IoStatus WriteAll(std::span<const std::uint8_t> bytes, const Event& stop,
                      std::optional<Milliseconds> idle = kInfinite);
    // Tells the peer that nothing more will be written.
    void ShutdownWrite();

private:
    UniqueFd fd_;
};

class TcpListener {
public:
    TcpListener() = default;
    // Listens on address:port (0: any) with SO_REUSEADDR, so a restarted
    // station binds again at once. Invalid when the port is taken.
    static TcpListener Listen(std::uint16_t port, std::uint32_t address = 0, int backlog = 16);

    bool Valid() const { return fd_.Valid(); }
    int Fd() const { return fd_.Get(); }
    void Close() { fd_.Reset(); }
    std::uint16_t LocalPort() const;

    // Waits for the next connection; invalid stream on stop, time-out or error.
    TcpStream Accept(const Event& stop, std::optional<Milliseconds> timeout = kInfinite, IoStatus* status = nullptr);

private:
    explicit TcpListener(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

}  // namespace net
