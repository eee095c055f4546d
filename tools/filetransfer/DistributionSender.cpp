/*
 * Drives the teacher's side of a distribution on a worker thread. Start opens the channel and runs
 * SendAllFiles, which walks each source through SendPath down to SendFile. For each file,
 * CreatePasses announces it until receivers acknowledge, and DataPasses sends the packets and
 * resends holes using the bitmaps that receivers report. OnPacket, on the channel's receive
 * thread, records acknowledgements and bitmaps in the row vectors under mutex_, and the worker
 * reads them through the List helpers. Stop joins the worker before sending the final end and
 * cancel.
 */
#include "tools/filetransfer/DistributionSender.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/base/DebugLog.h"
#include "platform/base/UniqueFd.h"
#include "tools/filetransfer/TransferPaths.h"

namespace ft {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kBatch = 10;
constexpr auto kAnnounceWait = 100ms;
constexpr auto kOpenAnnounceWait = 1500ms;  // receivers not named beforehand answer within this
constexpr auto kAfterDataWait = 100ms;
constexpr auto kAfterAskWait = 200ms;
constexpr auto kAskPause = 10ms;
constexpr auto kStopEndWait = 500ms;
constexpr auto kStopCancelWait = 100ms;
constexpr int kHolePasses = 3;

WString Join(const WString& folder, const std::string& name) {
    WString result = WithoutTrailingSeparator(folder);
    return result + u'/' + FromUtf8(name);
}

}  // namespace

DistributionSender::DistributionSender(Options options, std::vector<Receiver> receivers, TransferObserver& observer)
    : options_(std::move(options)), observer_(observer), receivers_(std::move(receivers)) {
    // Rows beyond kMaxReceivers are dropped. The five row vectors stay the same length and are
    // indexed by row everywhere.
    if (receivers_.size() > kMaxReceivers) receivers_.resize(kMaxReceivers);
    created_.assign(receivers_.size(), 0);
    bitmaps_.resize(receivers_.size());
    succeeded_.assign(receivers_.size(), 0);
    failed_.assign(receivers_.size(), 0);
}

DistributionSender::~DistributionSender() { Stop(); }

bool DistributionSender::Start(std::vector<fs::path> sources, WString destFolder) {
    // A second Start while the worker runs is refused before sources or destination are touched.
    if (thread_.Running()) return false;
    sources_ = std::move(sources);
    destFolder_ = std::move(destFolder);
    if (!channel_.Open(options_.classroom, true, [this](const classroom::ClassPacket& p) { OnPacket(p); })) return false;
    ended_.Reset();
    result_ = 0;
    // result_ is 1 only when every source went through. JobEnded receives that outcome, and ended_
    // wakes WaitEnded.
    return thread_.Start([this](const Event& stop) {
        result_ = SendAllFiles(stop);
        ended_.Set();
        observer_.JobEnded(result_.load() == 1);
    });
}

void DistributionSender::Stop() {
    thread_.RequestStop();
    thread_.Join();
    // Only now, with no data datagram in preparation, the end and cancel go out.
    Send(SimplePacket(Command::EndFile));
    // inFlight_ is set by each data send and cleared when a file ends normally, so only an
    // interrupted file is cancelled, after receivers get half a second to handle FT_ENDFILE.
    if (inFlight_.exchange(false)) {
        // Nothing sets this Event, so its waits are plain timed pauses.
        Event wait(true, false);
        (void)wait.Wait(kStopEndWait);
        Send(SimplePacket(Command::Cancel));
        (void)wait.Wait(kStopCancelWait);
    }
    channel_.Close();
}

bool DistributionSender::WaitEnded(std::chrono::milliseconds timeout) { return ended_.Wait(timeout); }

std::vector<Receiver> DistributionSender::Receivers() const {
    std::lock_guard lock(mutex_);
    return receivers_;
}

PacketBitmap DistributionSender::Bitmap(int row) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || static_cast<std::size_t>(row) >= bitmaps_.size()) return {};
    return bitmaps_[static_cast<std::size_t>(row)];
}

bool DistributionSender::Succeeded(int row) const {
    std::lock_guard lock(mutex_);
    // A row counts as succeeded when it is not marked failed. failed_ is set by EndFileRows and is
    // not cleared after construction, so one failed file marks the row for the whole job.
    return row >= 0 && static_cast<std::size_t>(row) < failed_.size() && !failed_[static_cast<std::size_t>(row)];
}

// Linear search with mutex_ held by the caller. An address listed twice resolves to its first row.
int DistributionSender::RowOf(std::uint32_t address) const {
    for (std::size_t i = 0; i < receivers_.size(); ++i)
        if (receivers_[i].address == address) return static_cast<int>(i);
    return -1;
}

void DistributionSender::OnPacket(const classroom::ClassPacket& packet) {
    if (packet.type != classroom::kTypeFileCommand) return;
    auto command = ParseCommand(packet.body);
    if (!command) return;
    int row = -1;
    int percent = -1;
    {
        std::lock_guard lock(mutex_);
        row = RowOf(packet.sender);
        // With acceptAnyReceiver, an unknown sender's FT_FILEOK adds a row, but only before data
        // starts and while there is room below kMaxReceivers. Its bitmap is sized to the current
        // file.
        if (row < 0 && command->command == Command::FileOk && options_.acceptAnyReceiver && !dataStarted_ &&
            receivers_.size() < kMaxReceivers) {
            receivers_.push_back({packet.sender, {}});
            created_.push_back(0);
            bitmaps_.emplace_back(packetCount_);
            succeeded_.push_back(0);
            failed_.push_back(0);
            row = static_cast<int>(receivers_.size()) - 1;
        }
        if (row < 0) return;  // not one of ours
        auto r = static_cast<std::size_t>(row);
        if (command->command == Command::FileOk) {
            created_[r] = 1;
        } else if (command->command == Command::Map) {
            bitmaps_[r].CopyFrom(command->map);
            std::uint32_t have = bitmaps_[r].CountSet();
            // With 3 of 4 packets set, this gives 75; the result is capped at 100.
            percent = packetCount_ == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(std::uint64_t{have} * 100 / packetCount_, 100));
            // Success needs both a full percentage and IsComplete.
            succeeded_[r] = percent >= 100 && bitmaps_[r].IsComplete();
        } else {
            // Any other command from a receiver is ignored.
            return;
        }
    }
    if (command->command == Command::FileOk) {
        DebugLogf("transfer", "%08x Create file Successful!", static_cast<unsigned>(packet.sender));
        return;
    }
    // Observer calls come after the lock is released.
    if (percent >= 100)
        observer_.RowChanged(row, u"Success", u"Success");
    else
        observer_.RowChanged(row, u"during...", FormatW("%d", percent));
    observer_.BlockMapChanged(row);
}

void DistributionSender::Send(const classroom::OutPacket& packet) {
    std::lock_guard lock(sendMutex_);
    channel_.Send(packet);
}

std::vector<std::uint32_t> DistributionSender::Addresses(const std::vector<int>& rows) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> out;
    // Rows must be valid indexes; they are not checked here.
    for (int r : rows) out.push_back(receivers_[static_cast<std::size_t>(r)].address);
    return out;
}

std::vector<int> DistributionSender::ListNotCreated() const {
    std::lock_guard lock(mutex_);
    std::vector<int> rows;
    for (std::size_t i = 0; i < created_.size(); ++i)
        if (!created_[i]) rows.push_back(static_cast<int>(i));
    return rows;
}

std::vector<int> DistributionSender::ListIncomplete() const {
    std::lock_guard lock(mutex_);
    std::vector<int> rows;
    for (std::size_t i = 0; i < bitmaps_.size(); ++i)
        if (!bitmaps_[i].IsComplete()) rows.push_back(static_cast<int>(i));
    return rows;
}

std::vector<int> DistributionSender::ListMissingPacket(std::uint32_t index) const {
    std::lock_guard lock(mutex_);
    std::vector<int> rows;
    for (std::size_t i = 0; i < bitmaps_.size(); ++i)
        if (!bitmaps_[i].Test(index)) rows.push_back(static_cast<int>(i));
    return rows;
}

bool DistributionSender::Pace(const Event& stop) {
    auto now = std::chrono::steady_clock::now();
    // If the sender fell more than one interval behind, the schedule restarts at now instead of
    // sending a burst. With a 2 ms interval, each call moves nextSend_ 2 ms further.
    if (nextSend_ < now - options_.packetInterval) nextSend_ = now;  // do not catch up after a pause
    nextSend_ += options_.packetInterval;
    auto left = nextSend_ - now;
    // Whole milliseconds are waited on stop so a stop interrupts promptly; sleep_until then covers
    // any remainder below a millisecond.
    if (left >= 1ms && stop.Wait(std::chrono::duration_cast<Milliseconds>(left))) return false;
    std::this_thread::sleep_until(nextSend_);
    return !stop.IsSet();
}

int DistributionSender::SendAllFiles(const Event& stop) {
    // With no destination nothing is sent, and the job counts as failed.
    if (destFolder_.empty()) return 0;
    for (const fs::path& path : sources_) {
        WString dest = WithoutTrailingSeparator(destFolder_);
        fs::path source = fs::path(ToUtf8(WithoutTrailingSeparator(FromUtf8(path.string()))));
        if (source.empty()) return 0;
        // Any other existing path keeps its own name under dest, so a source file b.txt goes to
        // dest/b.txt.
        if (source.filename() == "*.*") {
            source = source.parent_path();  // the folder's contents go straight into dest
        } else if (GetPathKind(source) != PathKind::None) {
            dest = Join(dest, source.filename().string());
        }
        int r = SendPath(source, dest, stop);
        WString shown = FromUtf8(path.string());
        // Result codes: 1 sent, 2 stopped, -1 failed, -2 abandoned at a prompt. Only -2 lets the
        // loop go on to the next source; any other failure, or a stop, ends the job with 0.
        if (r == 1) {
            observer_.FileText(u"Transfer successful:", shown);
        } else {
            observer_.FileText(u"Transfer failed:", shown);
            if (r != -2) return 0;
        }
    }
    return 1;
}

int DistributionSender::SendPath(const fs::path& source, const WString& dest, const Event& stop) {
    if (stop.IsSet()) return 2;
    PathKind kind = GetPathKind(source);
    if (kind == PathKind::File) return SendFile(source, dest, stop);
    // A missing path fails unless IsPattern holds; a pattern is listed like a folder.
    if (kind == PathKind::None && !IsPattern(source)) {
        DebugLog("transfer", "cannot open transfer file.");
        EndFileRows(false);
        return -1;
    }
    for (const WalkEntry& e : ListEntries(source, kind == PathKind::Folder)) {
        int r = SendPath(e.path, Join(kind == PathKind::Folder ? dest : FolderPart(dest), e.name), stop);
        if (stop.IsSet()) return 2;
        // A -2 from one entry skips that entry; any other failure, or a stop, ends the walk.
        if (r != 1 && r != -2) return r;
    }
    return 1;
}

int DistributionSender::SendFile(const fs::path& source, const WString& dest, const Event& stop) {
    observer_.FileText({}, FromUtf8(source.string()));
    UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    std::error_code ec;
    // file_size is only asked for when the open succeeded.
    std::uint64_t size = fd ? fs::file_size(source, ec) : 0;
    const std::uint32_t packetSize = options_.settings.PacketSize();
    auto count = PacketCountOf(size, packetSize);
    // Sizes the 32-bit size field or the bitmap limit cannot carry are refused.
    if (!fd || ec || size > 0xFFFFFFFFu || !count) {
        DebugLog("transfer", "cannot open transfer file.");
        EndFileRows(false);
        return -1;
    }
    const auto fileSize = static_cast<std::uint32_t>(size);
    std::size_t rows = 0;
    {
        std::lock_guard lock(mutex_);
        // Each file starts afresh: acknowledgements, success flags and bitmaps are reset to the
        // new packet count, while failed_ keeps earlier failures.
        packetCount_ = *count;
        std::fill(created_.begin(), created_.end(), 0);
        std::fill(succeeded_.begin(), succeeded_.end(), 0);
        for (auto& b : bitmaps_) b.Reset(*count);
        rows = receivers_.size();
    }
    // filePackets_ and the data counters accumulate over the whole job.
    filePackets_ += *count;
    for (std::size_t i = 0; i < rows; ++i) {
        observer_.RowChanged(static_cast<int>(i), u"during...", u"0");
        observer_.BlockMapChanged(static_cast<int>(i));
    }
    observer_.Progress(0);

    // The destination is cut to 259 characters to fit the announced path field.
    NewFile file{fileSize, packetSize, dest.substr(0, kPathChars - 1)};
    int r = CreatePasses(file, stop);
    if (r != 1) {
        EndFileRows(false);
        return r;
    }
    {
        std::lock_guard lock(mutex_);
        dataStarted_ = true;
        // Data goes out only if some receiver row exists; with an empty list the file fails.
        if (receivers_.empty()) return -1;
    }
    r = DataPasses(fd.Get(), *count, packetSize, fileSize, stop);
    if (r == 1) {
        Send(SimplePacket(Command::EndFile));
        // A file that ended normally needs no FT_CANCEL from Stop.
        inFlight_ = false;
    }
    EndFileRows(r == 1);
    return r;
}

void DistributionSender::EndFileRows(bool sent) {
    std::vector<std::pair<int, bool>> rows;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < receivers_.size(); ++i) {
            // A row succeeds only if the file was sent through, the row acknowledged it and its
            // bitmap is complete.
            bool ok = sent && created_[i] && bitmaps_[i].IsComplete();
            if (!ok) failed_[i] = 1;
            rows.emplace_back(static_cast<int>(i), ok);
        }
    }
    // An empty file, or one whose last report was lost, ends complete too.
    for (auto [row, ok] : rows)
        if (ok) observer_.RowChanged(row, u"Success", u"Success");
}

int DistributionSender::CreatePasses(const NewFile& file, const Event& stop) {
    for (int j = 0;; ++j) {
        if (stop.IsSet()) return 2;
        if (j == 0) {
            // The first pass pauses, then broadcasts to every receiver; later passes address only
            // the rows not yet created.
            if (stop.Wait(kAnnounceWait)) return 2;
            Send(NewFilePacket(file));
        } else {
            Send(NewFilePacket(file, Addresses(ListNotCreated())));
        }
        bool open = options_.acceptAnyReceiver && j == 0;
        // With acceptAnyReceiver the first wait is 1.5 s, so unlisted receivers can answer and be
        // added.
        if (stop.Wait(open ? kOpenAnnounceWait : kAnnounceWait)) return 2;
        auto missing = ListNotCreated();
        if (missing.empty()) break;
        // The rows still missing are then addressed again in batches of 10, with a perSleepMs
        // pause between batches.
        for (std::size_t b = 0; b < missing.size(); b += kBatch) {
            std::vector<int> batch(missing.begin() + static_cast<std::ptrdiff_t>(b),
                                   missing.begin() + static_cast<std::ptrdiff_t>(std::min(missing.size(), b + kBatch)));
            Send(NewFilePacket(file, Addresses(batch)));
            if (stop.Wait(Milliseconds(options_.settings.perSleepMs))) return 2;
        }
        if (stop.Wait(kAnnounceWait)) return 2;
        missing = ListNotCreated();
        if (missing.empty()) break;
        // After more than transCount passes the user is asked. Abort gives -2, and Ignore goes on
        // to data with rows still missing. Any other answer resets the count, and targeted passes
        // continue for another round.
        if (j > options_.settings.transCount) {
            PromptAnswer answer = observer_.Ask(PromptKind::CannotCreate, missing, stop);
            if (stop.IsSet()) return 2;
            if (answer == PromptAnswer::Abort) return -2;
            if (answer == PromptAnswer::Ignore) break;
            j = 0;
        }
    }
    DebugLog("transfer", "All students create temp file successful!");
    return 1;
}

// Sends one FT_ASKMAP per batch of 10 addresses with a 10 ms pause between batches; the replies
// arrive through OnPacket.
void DistributionSender::AskMaps(const std::vector<int>& rows, const Event& stop) {
    for (std::size_t b = 0; b < rows.size() && !stop.IsSet(); b += kBatch) {
        std::vector<int> batch(rows.begin() + static_cast<std::ptrdiff_t>(b),
                               rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), b + kBatch)));
        Send(SimplePacket(Command::AskMap, Addresses(batch)));
        (void)stop.Wait(kAskPause);
    }
}

int DistributionSender::DataPasses(int fd, std::uint32_t packetCount, std::uint32_t packetSize, std::uint32_t fileSize,
                                   const Event& stop) {
    // One buffer of packetSize is reused for every read.
    std::vector<std::uint8_t> buffer(packetSize);
    nextSend_ = std::chrono::steady_clock::now();
    auto readPacket = [&](std::uint32_t i) -> std::span<const std::uint8_t> {
        std::uint32_t length = PacketLength(fileSize, packetSize, i);
        ssize_t n = ::pread(fd, buffer.data(), length, static_cast<off_t>(std::uint64_t{i} * packetSize));
        // A failed read yields an empty span rather than an error.
        return std::span<const std::uint8_t>(buffer).first(n < 0 ? 0 : static_cast<std::size_t>(n));
    };
    auto sendData = [&](std::uint32_t i, std::span<const std::uint8_t> bytes, std::span<const std::uint32_t> to) {
        auto packet = DataPacketOf(i, bytes, to);
        Send(packet);
        dataSends_ += 1;
        // Each send counts once in dataSends_ and copies times in dataDatagrams_, which is 2 per
        // data packet.
        dataDatagrams_ += static_cast<std::uint64_t>(packet.copies);
        inFlight_ = true;
    };
    for (int j = 0;; ++j) {
        if (stop.IsSet()) return 2;
        // The first pass sends every packet in order to all receivers and reports progress. Later
        // passes send only packets some row lacks, addressed to exactly those rows.
        if (j == 0) {
            for (std::uint32_t i = 0; i < packetCount; ++i) {
                sendData(i, readPacket(i), {});
                observer_.Progress(static_cast<int>(std::uint64_t{i} * 100 / packetCount));
                if (!Pace(stop)) return 2;
            }
        } else {
            for (std::uint32_t i = 0; i < packetCount; ++i) {
                auto rows = ListMissingPacket(i);
                if (rows.empty()) continue;
                sendData(i, readPacket(i), Addresses(rows));
                if (!Pace(stop)) return 2;
            }
        }
        // After each pass the sender waits, checks, asks incomplete rows for their maps, waits
        // again and checks once more.
        if (stop.Wait(kAfterDataWait)) return 2;
        auto incomplete = ListIncomplete();
        if (incomplete.empty()) return 1;
        AskMaps(incomplete, stop);
        if (stop.Wait(kAfterAskWait)) return 2;
        incomplete = ListIncomplete();
        if (incomplete.empty()) return 1;
        // Past kHolePasses passes the user decides. Abort gives -2, and Ignore ends the file as
        // sent. Any other answer resets the count, so targeted resend passes continue for another
        // round before the next prompt.
        if (j > kHolePasses) {
            PromptAnswer answer = observer_.Ask(PromptKind::Holes, incomplete, stop);
            if (stop.IsSet()) return 2;
            if (answer == PromptAnswer::Abort) return -2;
            if (answer == PromptAnswer::Ignore) return 1;
            j = 0;
        }
    }
}

}  // namespace ft
