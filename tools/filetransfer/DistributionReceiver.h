// A student's side of the distribution: creates each announced file in its
// temporary folder (under the announced name only), stores the data packets
// at their places, reports its bitmap by the report rule and on request, and
// deletes a file the teacher cancels.
//
// Threads: everything arrives on the channel's receive thread; Bitmap and the
// queries may be called from any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/base/UniqueFd.h"
#include "tools/filetransfer/DistributionPackets.h"
#include "tools/filetransfer/PacketBitmap.h"
#include "tools/filetransfer/TransferChannel.h"
#include "tools/filetransfer/TransferObserver.h"

namespace ft {

// 40 + 2 x (last octet mod 31): when a receiver first reports.
int ReportThreshold(std::uint32_t ownAddress);

class DistributionReceiver {
public:
    // A file that ended (FT_ENDFILE) with whether every packet had arrived.
    using FileEnded = std::function<void(const std::filesystem::path& path, bool complete)>;

    DistributionReceiver(std::filesystem::path tempFolder, TransferObserver& observer, FileEnded ended = {});
    // Acknowledgements wait 0 to 201 ms so a class does not answer at once;
    // off for tools that feed packets by hand.
    void SpreadAcknowledgements(bool on) { spread_ = on; }
    ~DistributionReceiver();  // Close()
    DistributionReceiver(const DistributionReceiver&) = delete;
    DistributionReceiver& operator=(const DistributionReceiver&) = delete;

    bool Open(int classroom);
    void Close();

    // A copy of the bitmap of the current file.
    PacketBitmap Bitmap() const;
    std::optional<std::filesystem::path> CurrentFile() const;

    // Handles one packet of either type (the channel's receive thread, or a
    // test). own is this host's address in class-room form.
    void OnPacket(const classroom::ClassPacket& packet, std::uint32_t own);

private:
    struct Reply {
        std::optional<classroom::OutPacket> packet;
        bool delayed = false;  // FT_FILEOK goes out after a random pause
    };
    Reply OnCommand(const CommandPacket& command, std::uint32_t own);
    Reply OnData(const DataPacket& data);
    classroom::OutPacket MapReply();
    void CloseFile();

    std::filesystem::path tempFolder_;
    TransferObserver& observer_;
    FileEnded ended_;
    TransferChannel channel_;
    std::mutex sendMutex_;

    mutable std::mutex mutex_;
    UniqueFd file_;
    std::optional<std::filesystem::path> path_;
    WString announcedPath_;
    std::uint32_t fileSize_ = 0;
    std::uint32_t packetSize_ = 0;
    PacketBitmap bitmap_;
    std::int64_t highest_ = -1;
    std::int64_t lastReport_ = 0;
    int threshold_ = 80;
    bool spread_ = true;
};

}  // namespace ft
