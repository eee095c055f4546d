/*
 * Runs a student's end of the distribution. OnPacket parses each datagram, hands commands to
 * OnCommand and data to OnData, and sends back whatever reply they produce. The file descriptor,
 * path, sizes, bitmap and report counters are shared under mutex_ with Bitmap and CurrentFile, and
 * sendMutex_ serializes sends. A file goes through FT_NEWFILE (create and acknowledge), then data
 * packets (write and report the bitmap), then FT_ENDFILE or FT_CANCEL.
 */
#include "tools/filetransfer/DistributionReceiver.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/base/DebugLog.h"
#include "station/protocol/ClassPacket.h"
#include "tools/filetransfer/TransferPaths.h"

namespace ft {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kReportEvery = 80;

std::uint32_t LastOctet(std::uint32_t own) { return (own >> 24) & 0xFF; }  // class-room form: octets little-endian

}  // namespace

// Spreads the first reports across a class. A last octet of 45 gives 45 % 31 = 14 and a threshold
// of 68; thresholds range from 40 to 100.
int ReportThreshold(std::uint32_t ownAddress) { return 40 + 2 * static_cast<int>(LastOctet(ownAddress) % 31); }

DistributionReceiver::DistributionReceiver(fs::path tempFolder, TransferObserver& observer, FileEnded ended)
    : tempFolder_(std::move(tempFolder)), observer_(observer), ended_(std::move(ended)) {}

DistributionReceiver::~DistributionReceiver() { Close(); }

bool DistributionReceiver::Open(int classroom) {
    bool ok = channel_.Open(classroom, false, [this](const classroom::ClassPacket& p) { OnPacket(p, channel_.OwnAddress()); });
    if (ok) {
        std::lock_guard lock(mutex_);
        threshold_ = ReportThreshold(channel_.OwnAddress());
    }
    return ok;
}

void DistributionReceiver::Close() {
    channel_.Close();  // no packet is handled after this
    std::lock_guard lock(mutex_);
    CloseFile();
}

PacketBitmap DistributionReceiver::Bitmap() const {
    std::lock_guard lock(mutex_);
    return bitmap_;
}

std::optional<fs::path> DistributionReceiver::CurrentFile() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void DistributionReceiver::CloseFile() {
    // Leaves path_, the sizes and the bitmap in place, so CurrentFile and Bitmap still describe
    // the last file. Callers hold mutex_.
    file_.Reset();
    highest_ = -1;
    lastReport_ = 0;
}

void DistributionReceiver::OnPacket(const classroom::ClassPacket& packet, std::uint32_t own) {
    Reply reply;
    if (packet.type == classroom::kTypeFileCommand) {
        auto command = ParseCommand(packet.body);
        if (!command) return;
        reply = OnCommand(*command, own);
    } else if (packet.type == classroom::kTypeFileData) {
        auto data = ParseData(packet.body);
        if (!data) return;
        reply = OnData(*data);
    }
    if (!reply.packet) return;
    if (reply.delayed && spread_) {
        // Acknowledgements of a whole class spread over 0 to 201 ms.
        std::minstd_rand random(3u * own + static_cast<std::uint32_t>(std::time(nullptr)));
        // The seed mixes the address with the time so students pick different pauses. Two outputs
        // are discarded, and the third, kept below 32768 and divided by 163, gives 0 to 201 ms.
        random();
        random();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 32768 / 163));
    }
    std::lock_guard lock(sendMutex_);
    channel_.Send(*reply.packet);
}

DistributionReceiver::Reply DistributionReceiver::OnCommand(const CommandPacket& command, std::uint32_t own) {
    std::unique_lock lock(mutex_);
    switch (command.command) {
    case Command::NewFile: {
        DebugLog("transfer", "Begin to create temp file!");
        const NewFile& f = command.newFile;
        auto name = SafeFileName(f.path);
        if (!name) return {};  // a path naming no file here is ignored
        fs::path local = tempFolder_ / ToUtf8(*name);
        // A repeat of the current announcement is only acknowledged again, so packets already
        // written survive.
        if (file_ && f.fileSize == fileSize_ && EqualsNoCase(f.path, announcedPath_) && path_ == local &&
            f.packetSize == packetSize_) {
            DebugLog("transfer", "has received SendCommand_AnswerFileNewOk()");
            return {SimplePacket(Command::FileOk), true};
        }
        CloseFile();
        path_.reset();
        std::error_code ec;
        fs::create_directories(tempFolder_, ec);
        // Always truncated: a shorter new file never keeps old content.
        UniqueFd fd(::open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        // ftruncate gives the file its announced length up front, so data can be written at any
        // offset.
        if (!fd || ::ftruncate(fd.Get(), f.fileSize) != 0) {
            DebugLogf("transfer", "cannot create file: %s", local.c_str());
            return {};
        }
        file_ = std::move(fd);
        path_ = local;
        announcedPath_ = f.path;
        fileSize_ = f.fileSize;
        packetSize_ = f.packetSize;
        // PacketCountOf cannot fail here, because ParseCommand already refused any announcement it
        // rejects.
        bitmap_.Reset(*PacketCountOf(f.fileSize, f.packetSize));
        highest_ = -1;
        lastReport_ = 0;
        threshold_ = ReportThreshold(own);
        // Observer calls run unlocked, so they can call Bitmap or CurrentFile without deadlock.
        lock.unlock();
        observer_.Progress(0);
        observer_.FileText({}, FromUtf8(local.string()));
        observer_.BlockMapChanged(0);
        DebugLog("transfer", "student create temp file successful!");
        return {SimplePacket(Command::FileOk), true};
    }
    case Command::AskMap:
        if (!path_) return {};
        // Treating every packet as seen makes MapReply send the whole bitmap and record it as the
        // last report; for 100 packets that is 13 bytes.
        highest_ = static_cast<std::int64_t>(bitmap_.PacketCount()) - 1;
        return {MapReply(), false};
    case Command::EndFile: {
        if (!file_) return {};
        // Completeness is read before CloseFile. path_ survives the close, so CurrentFile still
        // names the file, and the callback runs after unlocking.
        bool complete = bitmap_.IsComplete();
        auto path = path_;
        CloseFile();
        fileSize_ = 0;
        lock.unlock();
        if (ended_ && path) ended_(*path, complete);
        return {};
    }
    case Command::Cancel:
        if (path_) {
            CloseFile();
            std::error_code ec;
            // This also works after FT_ENDFILE, since path_ outlives the close, so an ended file
            // is deleted as well.
            fs::remove(*path_, ec);
            path_.reset();
            fileSize_ = 0;
        }
        return {};
    case Command::FileOk:
    case Command::Map:
        return {};
    }
    return {};
}

DistributionReceiver::Reply DistributionReceiver::OnData(const DataPacket& data) {
    std::unique_lock lock(mutex_);
    if (!file_) {
        DebugLog("transfer", "There is no file!");
        return {};
    }
    if (!DataFits(data, fileSize_, packetSize_)) return {};
    if (bitmap_.Test(data.index)) {
        DebugLog("transfer", "Has received this section,then break!");
        return {};
    }
    // Index 3 with 1024-byte packets lands at offset 3072.
    const off_t offset = static_cast<off_t>(std::uint64_t{data.index} * packetSize_);
    // A short or failed write leaves the bit unset, so the packet still counts as missing and can
    // be resent.
    if (::pwrite(file_.Get(), data.bytes.data(), data.bytes.size(), offset) != static_cast<ssize_t>(data.bytes.size()))
        return {};
    bitmap_.Set(data.index);
    highest_ = std::max<std::int64_t>(highest_, data.index);
    const std::int64_t count = bitmap_.PacketCount();
    // The percentage follows the highest index seen, not the number of packets held.
    const int percent = static_cast<int>(highest_ * 100 / count);
    // A report goes out on the last packet, once when the threshold is first reached, and after
    // each further 80 packets. With threshold 60, reports come at 60, 140, 220 and at the end.
    bool report = highest_ + 1 == count || (lastReport_ == 0 && highest_ >= threshold_) ||
                  highest_ - lastReport_ >= kReportEvery;
    std::optional<classroom::OutPacket> map;
    if (report) map = MapReply();
    lock.unlock();
    observer_.Progress(percent);
    observer_.BlockMapChanged(0);
    return {map, false};
}

classroom::OutPacket DistributionReceiver::MapReply() {
    lastReport_ = highest_;
    // Only the bytes covering packets up to highest_ are sent: highest_ 59 gives (60 + 7) / 8 = 8
    // bytes, capped at the bitmap's size.
    std::size_t n = std::min(static_cast<std::size_t>((highest_ + 1 + 7) / 8), bitmap_.ByteCount());
    return MapPacket(bitmap_.Bytes().first(n));
}

}  // namespace ft
