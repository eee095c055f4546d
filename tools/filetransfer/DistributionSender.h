// The teacher's side of the distribution: announces each file, sends its
// packets to the group, asks the receivers for their bitmaps and resends each
// missing packet only to the receivers that lack it, until every receiver
// holds the whole file or the teacher gives up at a prompt.
//
// Threads: Start runs the job on its own send thread; FT_FILEOK and FT_MAP
// arrive on the channel's receive thread; Stop, Bitmap and the counters may
// be called from any thread. Stop cancels an open prompt (it answers Abort).
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Thread.h"
#include "tools/filetransfer/DistributionPackets.h"
#include "tools/filetransfer/PacketBitmap.h"
#include "tools/filetransfer/TransferChannel.h"
#include "tools/filetransfer/TransferObserver.h"
#include "tools/filetransfer/TransferSettings.h"

namespace ft {

inline constexpr std::size_t kMaxReceivers = 300;

class DistributionSender {
public:
    struct Options {
        int classroom = 1;
        TransferSettings settings;
        std::chrono::microseconds packetInterval{10000};  // pause after each data packet
        // Receivers that answer the first announcement join the job
        // (beyond those given).
        bool acceptAnyReceiver = false;
    };

    DistributionSender(Options options, std::vector<Receiver> receivers, TransferObserver& observer);
    ~DistributionSender();  // Stop()
    DistributionSender(const DistributionSender&) = delete;
    DistributionSender& operator=(const DistributionSender&) = delete;

    // Opens the channel and starts the send thread with the sources (files,
    // folders or patterns) for the receivers' folder destFolder. False when
    // the channel cannot be opened or a job runs.
    bool Start(std::vector<std::filesystem::path> sources, WString destFolder);
    // The stop sequence: the send thread ends at its next check (no datagram
    // is cut), then FT_ENDFILE, 500 ms, and FT_CANCEL when a file was under
    // way so receivers delete it; the channel closes last.
    void Stop();
    // Waits for the job to end by itself; true when it did.
    bool WaitEnded(std::chrono::milliseconds timeout);
    // 1 every file went through, 0 not (valid after the job ended).
    int Result() const { return result_.load(); }

    std::vector<Receiver> Receivers() const;
    // A copy of a receiver's bitmap of the current file.
    PacketBitmap Bitmap(int row) const;
    // Every file of the job reached that receiver complete.
    bool Succeeded(int row) const;
    // Data datagrams handed to the socket, and data sends (each of 2 copies).
    std::uint64_t DataDatagrams() const { return dataDatagrams_.load(); }
    std::uint64_t DataSends() const { return dataSends_.load(); }
    std::uint64_t FilePackets() const { return filePackets_.load(); }

    // Handling of one command packet of a receiver (receive thread).
    void OnPacket(const classroom::ClassPacket& packet);

private:
    int SendAllFiles(const Event& stop);
    int SendPath(const std::filesystem::path& source, const WString& dest, const Event& stop);
    int SendFile(const std::filesystem::path& source, const WString& dest, const Event& stop);
    int CreatePasses(const NewFile& file, const Event& stop);
    void EndFileRows(bool sent);
    int DataPasses(int fd, std::uint32_t packetCount, std::uint32_t packetSize, std::uint32_t fileSize,
                   const Event& stop);
    bool Pace(const Event& stop);
    void Send(const classroom::OutPacket& packet);
    std::vector<std::uint32_t> Addresses(const std::vector<int>& rows) const;
    std::vector<int> ListNotCreated() const;
    std::vector<int> ListIncomplete() const;
    std::vector<int> ListMissingPacket(std::uint32_t index) const;
    void AskMaps(const std::vector<int>& rows, const Event& stop);
    int RowOf(std::uint32_t address) const;

    Options options_;
    TransferObserver& observer_;
    TransferChannel channel_;
    StoppableThread thread_;
    std::mutex sendMutex_;  // one sender of datagrams at a time

    std::vector<std::filesystem::path> sources_;
    WString destFolder_;

    mutable std::mutex mutex_;  // guards the receiver tables
    std::vector<Receiver> receivers_;
    std::vector<std::uint8_t> created_;
    std::vector<PacketBitmap> bitmaps_;
    std::vector<std::uint8_t> succeeded_;  // the current file is complete there
    std::vector<std::uint8_t> failed_;     // some file of the job did not reach it
    std::uint32_t packetCount_ = 0;
    bool dataStarted_ = false;

    std::atomic<bool> inFlight_{false};
    std::atomic<int> result_{0};
    Event ended_{true, false};
    std::chrono::steady_clock::time_point nextSend_;
    std::atomic<std::uint64_t> dataDatagrams_{0};
    std::atomic<std::uint64_t> dataSends_{0};
    std::atomic<std::uint64_t> filePackets_{0};
};

}  // namespace ft
