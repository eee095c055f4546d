// The teacher's side of the collection: asks one student at a time for its
// file (the file list is parallel to the students: student i is asked for
// entry i), receives each file the student connects back with into a folder
// per student under the destination, and gives a student up (CSV row
// "Failed") when it cannot be reached, stalls for the watchdog period or ends
// a file early, as the teacher decides at the prompt.
//
// Threads: one worker does the whole job; every wait in it (connect, accept,
// read) polls the socket with the stop event and a time-out. Stop cancels an
// open prompt. Queries may be called from any thread.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/Thread.h"
#include "platform/net/TcpSocket.h"
#include "tools/filetransfer/CollectionBlocks.h"
#include "tools/filetransfer/PacketBitmap.h"
#include "tools/filetransfer/TransferObserver.h"

namespace ft {

inline constexpr std::uint16_t kStudentCollectPort = 5555;
inline constexpr std::uint16_t kTeacherCollectPort = 5556;

class CollectionTeacher {
public:
    struct Options {
        std::chrono::milliseconds watchdog{8000};        // no progress for this long: stalled
        std::chrono::milliseconds connectTimeout{5000};  // reaching a student
        std::uint16_t listenPort = kTeacherCollectPort;
        std::uint16_t studentPort = kStudentCollectPort;
    };
    enum class Outcome { Pending, Success, Failed };

    CollectionTeacher(Options options, std::vector<Receiver> students, std::vector<WString> files,
                      std::filesystem::path destFolder, WString className, TransferObserver& observer);
    ~CollectionTeacher();  // Stop()
    CollectionTeacher(const CollectionTeacher&) = delete;
    CollectionTeacher& operator=(const CollectionTeacher&) = delete;

    // Listens (SO_REUSEADDR) and starts the job; false when the port is taken.
    bool Start();
    void Stop();
    bool WaitEnded(std::chrono::milliseconds timeout);
    bool Complete() const { return complete_.load(); }

    Outcome OutcomeOf(int row) const;
    PacketBitmap Bitmap(int row) const;
    std::filesystem::path CsvPath() const;

private:
    enum class Step { Next, Again, End };
    void Run(const Event& stop);
    bool AskStudent(int row, const Event& stop);
    // Receives until the student's end command; false when it failed.
    bool ServeStudent(int row, const Event& stop, bool& aborted);
    bool ReceiveFile(int row, net::TcpStream& stream, const ParsedBlock& header, const Event& stop);
    Step GiveUp(int row, const Event& stop);  // the prompt and its action
    void MarkFailed(int row);
    void MarkAllFailedFrom(int row);
    std::filesystem::path StudentFolder(int row) const;
    WString StudentFolderText(int row) const;
    WString NameOf(int row) const;
    bool SendCommand(const Block& block, std::uint32_t address, const Event& stop);

    Options options_;
    std::vector<Receiver> students_;
    std::vector<WString> files_;
    std::filesystem::path dest_;
    WString className_;
    TransferObserver& observer_;
    net::TcpListener listener_;
    StoppableThread thread_;
    Event ended_{true, false};
    std::atomic<bool> complete_{false};

    mutable std::mutex mutex_;
    std::vector<Outcome> outcomes_;
    std::vector<PacketBitmap> bitmaps_;
    std::set<std::uint32_t> ignored_;
    WString lastHeaderPath_;
    std::uint64_t jobReceived_ = 0;
};

}  // namespace ft
