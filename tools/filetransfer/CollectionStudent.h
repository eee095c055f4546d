// A student's side of the collection: listens for the teacher's begin
// command (only from the teacher it knows), then connects back for each file
// of the requested path, sends a header block and the bytes, and finally the
// end command. A stop or the teacher's exit command ends it.
//
// Threads: a listener thread and a command thread; every wait polls its
// socket with the stop event.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/base/Thread.h"
#include "platform/net/TcpSocket.h"
#include "tools/filetransfer/CollectionTeacher.h"
#include "tools/filetransfer/PacketBitmap.h"
#include "tools/filetransfer/TransferObserver.h"

namespace ft {

class CollectionStudent {
public:
    struct Options {
        std::uint32_t teacher = 0;  // network order; begin commands from elsewhere are refused
        // What may be served: this path and what lies below it (empty: anything).
        std::filesystem::path allowed;
        std::chrono::milliseconds retryPause{2000};
        std::uint16_t listenPort = kStudentCollectPort;
        std::uint16_t teacherPort = kTeacherCollectPort;
    };

    CollectionStudent(Options options, TransferObserver& observer);
    ~CollectionStudent();  // Stop()
    CollectionStudent(const CollectionStudent&) = delete;
    CollectionStudent& operator=(const CollectionStudent&) = delete;

    bool Start();
    void Stop();
    // Waits until a request was served (end command sent) or the teacher's exit.
    bool WaitServed(std::chrono::milliseconds timeout);
    bool Exited() const { return exited_.load(); }
    PacketBitmap Bitmap() const;

private:
    void Listen(const Event& stop);
    void Serve(std::filesystem::path source, WString destFolder, const Event& stop);
    int SendTree(const std::filesystem::path& source, const WString& dest, std::int64_t total, const Event& stop);
    int SendFile(const std::filesystem::path& source, const WString& dest, std::int64_t total, const Event& stop);
    bool Allowed(const std::filesystem::path& source) const;

    Options options_;
    TransferObserver& observer_;
    net::TcpListener listener_;
    StoppableThread listenThread_;
    StoppableThread commandThread_;
    Event served_{true, false};
    std::atomic<bool> exited_{false};
    mutable std::mutex mutex_;
    PacketBitmap bitmap_;
};

}  // namespace ft
