/*
 * Runs the teacher's collection on one worker thread. Run walks the rows in order; for each row,
 * AskStudent sends a begin block naming that row's file and the student's folder. ServeStudent
 * then accepts the student's connections, handing each header to ReceiveFile, until the end block
 * arrives. Connections from other peers are dropped, and peers already given up are sent an exit.
 * Every failure goes through GiveUp, whose prompt answer means retry, skip the row or abort the
 * rest. MarkFailed writes the CSV row and adds the address to ignored_. Outcomes, bitmaps,
 * ignored_, lastHeaderPath_ and jobReceived_ are shared under mutex_ with the query methods, which
 * other threads may call.
 */
#include "tools/filetransfer/CollectionTeacher.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/base/DebugLog.h"
#include "platform/base/UniqueFd.h"
#include "platform/net/OwnAddress.h"
#include "station/protocol/SocketSupport.h"
#include "tools/filetransfer/AddressForm.h"
#include "tools/filetransfer/CsvLog.h"
#include "tools/filetransfer/TransferPaths.h"

namespace ft {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kPiece = 1024;


bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

CollectionTeacher::CollectionTeacher(Options options, std::vector<Receiver> students, std::vector<WString> files,
                                     fs::path destFolder, WString className, TransferObserver& observer)
    : options_(options), students_(std::move(students)), files_(std::move(files)), dest_(std::move(destFolder)),
      className_(std::move(className)), observer_(observer) {
    // One outcome and one bitmap per student, so a row index means the same in all three vectors.
    outcomes_.assign(students_.size(), Outcome::Pending);
    bitmaps_.resize(students_.size());
}

CollectionTeacher::~CollectionTeacher() { Stop(); }

bool CollectionTeacher::Start() {
    listener_ = net::TcpListener::Listen(options_.listenPort);
    if (!listener_.Valid()) return false;
    // Reset before the thread starts, so a WaitEnded after Start cannot see an earlier run's
    // signal.
    ended_.Reset();
    return thread_.Start([this](const Event& stop) {
        Run(stop);
        // ended_ is set before the observer is told, so waiters may wake before JobEnded runs.
        ended_.Set();
        observer_.JobEnded(complete_.load());
    });
}

void CollectionTeacher::Stop() {
    thread_.RequestStop();
    thread_.Join();
    listener_.Close();
}

bool CollectionTeacher::WaitEnded(std::chrono::milliseconds timeout) { return ended_.Wait(timeout); }

CollectionTeacher::Outcome CollectionTeacher::OutcomeOf(int row) const {
    std::lock_guard lock(mutex_);
    // Rows out of range report Pending rather than failing.
    return row >= 0 && static_cast<std::size_t>(row) < outcomes_.size() ? outcomes_[static_cast<std::size_t>(row)]
                                                                         : Outcome::Pending;
}

PacketBitmap CollectionTeacher::Bitmap(int row) const {
    std::lock_guard lock(mutex_);
    return row >= 0 && static_cast<std::size_t>(row) < bitmaps_.size() ? bitmaps_[static_cast<std::size_t>(row)]
                                                                        : PacketBitmap();
}

fs::path CollectionTeacher::CsvPath() const { return dest_ / CsvFileName(LocalNow()); }

WString CollectionTeacher::NameOf(int row) const {
    const Receiver& s = students_[static_cast<std::size_t>(row)];
    // The student's name is used as the folder only when SafeFileName returns it unchanged.
    // Otherwise the formatted address is used, so a name containing separators or ".." cannot pick
    // the folder.
    if (auto safe = SafeFileName(s.name); safe && *safe == s.name) return s.name;
    return FromUtf8(FormatIPv4(s.address));
}

fs::path CollectionTeacher::StudentFolder(int row) const { return dest_ / ToUtf8(NameOf(row)); }

// The trailing '/' ends the folder text; ParseBlock on the student keeps a '/' as it is.
WString CollectionTeacher::StudentFolderText(int row) const { return FromUtf8(StudentFolder(row).string()) + u'/'; }

bool CollectionTeacher::SendCommand(const Block& block, std::uint32_t address, const Event& stop) {
    // Student addresses are kept in classroom form, and ToNet turns them into the order the socket
    // layer uses.
    net::TcpStream s = net::TcpStream::Connect({ToNet(address), options_.studentPort}, options_.connectTimeout, stop);
    return s.Valid() && s.WriteAll(block, stop, options_.watchdog) == net::IoStatus::Ok;
}

void CollectionTeacher::MarkFailed(int row) {
    WString mediaFile;
    {
        std::lock_guard lock(mutex_);
        outcomes_[static_cast<std::size_t>(row)] = Outcome::Failed;
        ignored_.insert(students_[static_cast<std::size_t>(row)].address);
        // The CSV row names the most recent header path this job received, which is read under the
        // same lock.
        mediaFile = lastHeaderPath_;
    }
    std::tm now = LocalNow();
    std::error_code ec;
    // The destination is created here so the CSV can be written even when no file ever arrived.
    fs::create_directories(dest_, ec);
    WriteCsvLog(NameOf(row), u"Failed", CsvDate(now), mediaFile, (dest_ / CsvFileName(now)).string());
    observer_.RowChanged(row, u"Failed", u"Failed");
}

void CollectionTeacher::MarkAllFailedFrom(int row) {
    for (int r = row; r < static_cast<int>(students_.size()); ++r)
        if (!students_[static_cast<std::size_t>(r)].name.empty() && OutcomeOf(r) == Outcome::Pending) MarkFailed(r);
}

CollectionTeacher::Step CollectionTeacher::GiveUp(int row, const Event& stop) {
    // Loops until an answer settles the row. A stop or Abort fails every pending row from this one
    // on and ends the job. Ignore fails only this row. Retry probes the student's port: when it
    // answers, Again is returned; otherwise the prompt is shown again.
    for (;;) {
        PromptAnswer answer = observer_.Ask(PromptKind::CannotConnect, {row}, stop);
        if (stop.IsSet() || answer == PromptAnswer::Abort) {
            MarkAllFailedFrom(row);
            return Step::End;
        }
        if (answer == PromptAnswer::Ignore) {
            MarkFailed(row);
            return Step::Next;
        }
        // Retry: is the student there at all?
        net::TcpStream probe = net::TcpStream::Connect(
            {ToNet(students_[static_cast<std::size_t>(row)].address), options_.studentPort}, options_.connectTimeout, stop);
        if (probe.Valid()) return Step::Again;
        DebugLog("transfer", "cannot connect the teacher!");
    }
}

void CollectionTeacher::Run(const Event& stop) {
    bool aborted = false;
    // row advances only on success, on Next, or when ServeStudent gave up. After Again the same
    // row is asked again, so the begin block is sent once more.
    for (int row = 0; row < static_cast<int>(students_.size()) && !stop.IsSet() && !aborted;) {
        if (static_cast<std::size_t>(row) >= files_.size()) {
            MarkFailed(row);  // nothing to ask this student for
            ++row;
            continue;
        }
        observer_.RowChanged(row, u"doing....", u"doing....");
        observer_.Progress(0);
        {
            std::lock_guard lock(mutex_);
            // Reset per student, so the progress percentages measure only this student's bytes
            // against its announced total.
            jobReceived_ = 0;
        }
        if (!AskStudent(row, stop)) {
            Step step = GiveUp(row, stop);
            if (step == Step::End) aborted = true;
            if (step == Step::Next) ++row;
            continue;
        }
        if (ServeStudent(row, stop, aborted)) {
            {
                std::lock_guard lock(mutex_);
                outcomes_[static_cast<std::size_t>(row)] = Outcome::Success;
            }
            observer_.RowChanged(row, u"Success", u"Success");
            ++row;
        } else if (!aborted && !stop.IsSet()) {
            // ServeStudent returns false without a stop or abort only after GiveUp answered Next,
            // and that path already called MarkFailed.
            ++row;  // given up and logged by ServeStudent
        }
    }
    // complete_ is true only when the job ran to its end and every outcome is Success. One skipped
    // or failed row makes it false.
    bool all = !stop.IsSet() && !aborted;
    {
        std::lock_guard lock(mutex_);
        for (Outcome o : outcomes_) all = all && o == Outcome::Success;
    }
    complete_ = all;
}

bool CollectionTeacher::AskStudent(int row, const Event& stop) {
    auto block = BeginBlock(files_[static_cast<std::size_t>(row)], StudentFolderText(row));
    if (!block) return false;
    return SendCommand(*block, students_[static_cast<std::size_t>(row)].address, stop);
}

bool CollectionTeacher::ServeStudent(int row, const Event& stop, bool& aborted) {
    const std::uint32_t student = students_[static_cast<std::size_t>(row)].address;
    // After Again from GiveUp, this loop keeps waiting for the same student to connect back; the
    // begin block is not sent again.
    for (;;) {
        net::IoStatus status{};
        net::TcpStream stream = listener_.Accept(stop, options_.watchdog, &status);
        if (stop.IsSet()) return false;
        bool failed = false;
        if (!stream.Valid()) {
            // An accept time-out of the watchdog period counts as a stall. Other accept failures
            // just wait again.
            failed = status == net::IoStatus::TimedOut;
            if (!failed) continue;
        } else {
            // The peer's network-order address is turned into classroom form to compare it with
            // students_.
            const std::uint32_t peer = FromNet(stream.Peer().address);
            if (peer != student) {
                // Only the student being served may deliver; a student given
                // up is told to stop.
                bool wasIgnored;
                {
                    std::lock_guard lock(mutex_);
                    wasIgnored = ignored_.count(peer) != 0;
                }
                stream.Close();
                // Only peers already given up are told to exit; any other stranger's connection is
                // just closed.
                if (wasIgnored) (void)SendCommand(ExitBlock(), peer, stop);
                continue;
            }
            Block block{};
            if (stream.ReadFull(block, stop, options_.watchdog) != net::IoStatus::Ok) {
                failed = !stop.IsSet();
            } else {
                ParsedBlock parsed = ParseBlock(block);
                if (parsed.kind == BlockKind::End) return true;
                // Begin, Exit and Invalid blocks are ignored, and the next connection is awaited.
                if (parsed.kind == BlockKind::Header) {
                    failed = !ReceiveFile(row, stream, parsed, stop);
                }
            }
        }
        if (stop.IsSet()) return false;
        if (!failed) continue;
        DebugLog("transfer", "Assert lost connect to student!");
        Step step = GiveUp(row, stop);
        if (step == Step::End) {
            aborted = true;
            return false;
        }
        if (step == Step::Next) return false;
    }
}

bool CollectionTeacher::ReceiveFile(int row, net::TcpStream& stream, const ParsedBlock& header, const Event& stop) {
    {
        std::lock_guard lock(mutex_);
        lastHeaderPath_ = header.path;
    }
    // The header's path must lie in the folder this student was given.
    const fs::path folder = StudentFolder(row);
    const WString prefix = WithoutTrailingSeparator(StudentFolderText(row));
    WStringView path(header.path);
    std::optional<fs::path> local;
    // The character after the prefix must be a separator: with prefix "/d/Ann",
    // "/d/Ann/work/a.txt" gives "work/a.txt", but "/d/Annex/a.txt" is refused.
    if (path.starts_with(prefix) && path.size() > prefix.size() + 1 && IsSeparator(path[prefix.size()])) {
        WString relative(path.substr(prefix.size() + 1));
        // When a class name is set, it replaces the file's name between its folder part and its
        // extension.
        if (!className_.empty()) relative = FolderPart(relative) + className_ + Extension(relative);
        local = ResolveUnder(folder, relative);
    }
    if (!local) {
        DebugLogf("transfer", "refused path: %s", ToUtf8(header.path).c_str());
        return false;
    }
    std::error_code ec;
    fs::create_directories(local->parent_path(), ec);
    // O_TRUNC empties a file left by an earlier attempt or row before it is written again.
    UniqueFd fd(::open(local->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) {
        DebugLogf("transfer", "cannot create file: %s", local->c_str());
        return false;
    }
    // ParseBlock admits only sizes of 0 or more, so the cast keeps the value. Pieces round up as
    // on the student: 1 byte gives 1 piece.
    const std::uint32_t size = static_cast<std::uint32_t>(header.size);
    const std::uint32_t pieces = size == 0 ? 0 : (size - 1) / kPiece + 1;
    {
        std::lock_guard lock(mutex_);
        bitmaps_[static_cast<std::size_t>(row)].Reset(pieces);
    }
    observer_.BlockMapChanged(row);
    observer_.FileText({}, FromUtf8(local->string()));

    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t got = 0;
    int lastGauge = -1;
    while (got < size) {
        // Reads no more than the bytes still owed, so bytes after the announced size stay unread.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - got));
        std::size_t n = 0;
        net::IoStatus status = stream.ReadSome(std::span(buffer).first(want), n, stop, options_.watchdog);
        if (status != net::IoStatus::Ok) {
            std::lock_guard lock(mutex_);
            // The min keeps the subtraction from going below zero.
            jobReceived_ -= std::min(jobReceived_, got);  // a broken file does not count
            return false;
        }
        if (::write(fd.Get(), buffer.data(), n) != static_cast<ssize_t>(n)) return false;
        got += n;
        std::uint64_t job;
        {
            std::lock_guard lock(mutex_);
            jobReceived_ += n;
            job = jobReceived_;
            auto& bitmap = bitmaps_[static_cast<std::size_t>(row)];
            if (got == size) bitmap.SetAll();
            else bitmap.SetFirstBytes(static_cast<std::size_t>(got / 8192));
        }
        // Progress is shown only while the received bytes do not pass the announced total. For
        // example, 512 of 2048 gives 25 percent. The row text changes at most once per multiple of
        // ten.
        if (header.total > 0 && static_cast<std::uint64_t>(header.total) >= job) {
            int percent = static_cast<int>(std::min<std::uint64_t>(job * 100 / static_cast<std::uint64_t>(header.total), 100));
            observer_.Progress(percent);
            if (percent % 10 == 0 && percent != lastGauge) {
                observer_.RowChanged(row, u"doing....", FormatW("%d", percent));
                lastGauge = percent;
            }
        }
        observer_.BlockMapChanged(row);
    }
    // Bytes beyond the announced size are not read: the connection closes.
    return fd.Close();
}

}  // namespace ft
