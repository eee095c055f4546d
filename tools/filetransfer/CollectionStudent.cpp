/*
 * Runs the student's side of the collection on two threads. The listener thread accepts one block
 * per connection: an exit from the teacher or loopback stops everything, and a begin from the
 * teacher starts the command thread unless one is still running. Serve maps the requested path to
 * a destination name. It sends each file over its own new connection as a header block followed by
 * the bytes, then retries the end block until it is delivered or a stop arrives. bitmap_ is
 * written by the command thread and copied under mutex_ for Bitmap(), and served_ wakes
 * WaitServed.
 */
#include "tools/filetransfer/CollectionStudent.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include "platform/base/DebugLog.h"
#include "platform/base/UniqueFd.h"
#include "tools/filetransfer/CollectionBlocks.h"
#include "tools/filetransfer/TransferPaths.h"

namespace ft {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kIdle = 30000ms;    // a peer that sends or takes nothing this long is given up
constexpr auto kConnect = 5000ms;
// Size of each read from the file. Each read is written to the socket whole before the next one.
constexpr std::size_t kChunk = 64 * 1024;

// Always joins with a backslash, whatever the local separator, because the result goes into the
// header text for the teacher, not into a local path.
WString Join(const WString& folder, const std::string& name) { return WithoutTrailingSeparator(folder) + u'\\' + FromUtf8(name); }

}  // namespace

CollectionStudent::CollectionStudent(Options options, TransferObserver& observer)
    : options_(std::move(options)), observer_(observer) {}

CollectionStudent::~CollectionStudent() { Stop(); }

bool CollectionStudent::Start() {
    listener_ = net::TcpListener::Listen(options_.listenPort);
    // When the port cannot be bound, no thread is started and Stop has nothing to join.
    if (!listener_.Valid()) return false;
    return listenThread_.Start([this](const Event& stop) { Listen(stop); });
}

void CollectionStudent::Stop() {
    // Both stops are requested before either join, so neither thread is left waiting while the
    // other is joined. The listener closes only after both threads are gone.
    listenThread_.RequestStop();
    commandThread_.RequestStop();
    listenThread_.Join();
    commandThread_.Join();
    listener_.Close();
}

bool CollectionStudent::WaitServed(std::chrono::milliseconds timeout) { return served_.Wait(timeout); }

PacketBitmap CollectionStudent::Bitmap() const {
    std::lock_guard lock(mutex_);
    return bitmap_;
}

bool CollectionStudent::Allowed(const fs::path& source) const {
    if (options_.allowed.empty()) return true;
    std::error_code ec;
    // weakly_canonical resolves ".." and symlinks first, so "work/../etc" is judged by where it
    // leads. Components are compared one by one: with allowed /home/s/work, /home/s/work/a.txt
    // passes but /home/s/workfoo fails, since "workfoo" differs from "work".
    fs::path want = fs::weakly_canonical(options_.allowed, ec);
    fs::path have = fs::weakly_canonical(source, ec);
    auto [end, rest] = std::mismatch(want.begin(), want.end(), have.begin(), have.end());
    return end == want.end();
}

void CollectionStudent::Listen(const Event& stop) {
    while (!stop.IsSet()) {
        net::TcpStream stream = listener_.Accept(stop);
        if (!stream.Valid()) continue;
        Block block{};
        if (stream.ReadFull(block, stop, kIdle) != net::IoStatus::Ok) continue;
        const std::uint32_t peer = stream.Peer().address;
        // A teacher of 0 accepts a begin command from anyone. The first one accepted then fixes
        // options_.teacher below.
        const bool fromTeacher = options_.teacher == 0 || peer == options_.teacher;
        // The loopback address is accepted only for the exit command, never for a begin.
        const bool local = peer == htonl(INADDR_LOOPBACK);
        ParsedBlock parsed = ParseBlock(block);
        if (parsed.kind == BlockKind::Exit && (fromTeacher || local)) {
            exited_ = true;
            commandThread_.RequestStop();
            served_.Set();
            return;
        }
        // Only the teacher known from the login may ask for files.
        if (parsed.kind != BlockKind::Begin || !fromTeacher || commandThread_.Running()) continue;
        // The previous command thread has finished because Running() was false. Joining reaps it
        // so Start can reuse the thread object.
        commandThread_.Join();
        options_.teacher = peer;
        fs::path source = ToUtf8(parsed.sourcePath);
        WString dest = parsed.destFolder;
        commandThread_.Start([this, source, dest](const Event& commandStop) { Serve(source, dest, commandStop); });
    }
}

void CollectionStudent::Serve(fs::path source, WString destFolder, const Event& stop) {
    // The total is taken before source is rewritten, so it covers the path exactly as requested,
    // pattern included.
    const std::int64_t total = static_cast<std::int64_t>(TotalSize(source));
    WString dest = WithoutTrailingSeparator(destFolder);
    // "*.*" sends a folder's contents: source becomes the folder and dest stays unchanged, so the
    // entries land directly in it. Otherwise an existing source gets its own name appended:
    // /home/s/work sends into dest plus "\work".
    if (source.filename() == "*.*") {
        source = source.parent_path();
    } else if (GetPathKind(source) != PathKind::None) {
        dest = Join(dest, source.filename().string());
    }
    // The result is dropped; a refused or failed tree still ends with the end block below.
    if (Allowed(source)) (void)SendTree(source, dest, total, stop);
    if (stop.IsSet()) return;
    // The end command goes whatever the result, so the teacher moves on.
    for (;;) {
        net::TcpStream s = net::TcpStream::Connect({options_.teacher, options_.teacherPort}, kConnect, stop);
        if (s.Valid() && s.WriteAll(EndBlock(), stop, kIdle) == net::IoStatus::Ok) break;
        // A stop during the pause returns without setting served_.
        if (stop.Wait(options_.retryPause)) return;
    }
    served_.Set();
}

int CollectionStudent::SendTree(const fs::path& source, const WString& dest, std::int64_t total, const Event& stop) {
    // Return codes used throughout: 1 done, 2 stopped, -1 failed. The walk goes on only after 1,
    // so the first failure or stop ends the whole tree.
    if (stop.IsSet()) return 2;
    PathKind kind = GetPathKind(source);
    if (kind == PathKind::File) return SendFile(source, dest, total, stop);
    if (kind == PathKind::None && !IsPattern(source)) return -1;
    for (const WalkEntry& e : ListEntries(source, kind == PathKind::Folder)) {
        // Entries of a folder are named under dest; entries matched by a pattern are named under
        // FolderPart(dest).
        int r = SendTree(e.path, Join(kind == PathKind::Folder ? dest : FolderPart(dest), e.name), total, stop);
        if (r != 1) return r;
    }
    return 1;
}

int CollectionStudent::SendFile(const fs::path& source, const WString& dest, std::int64_t total, const Event& stop) {
    while (!stop.IsSet()) {
        net::TcpStream s = net::TcpStream::Connect({options_.teacher, options_.teacherPort}, kConnect, stop);
        if (!s.Valid()) {
            DebugLog("transfer", "cannot connect the teacher!");
            if (stop.Wait(options_.retryPause)) return 2;
            continue;
        }
        // The file is opened only after the teacher answered, so each retry reopens it and reads
        // its size again.
        UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        std::error_code ec;
        std::uint64_t size = fd ? fs::file_size(source, ec) : 0;
        if (!fd || ec) {
            DebugLog("transfer", "Cannot open file to transfer!");
            return -1;
        }
        if (size > 0x7FFFFFFF) return -1;  // the header's size is signed 32-bit
        // Counts 1024-byte pieces, rounding up: 2500 bytes gives (2499 / 1024) + 1 = 3, and 0
        // bytes gives 0.
        const auto pieces = static_cast<std::uint32_t>(size == 0 ? 0 : (size - 1) / 1024 + 1);
        {
            std::lock_guard lock(mutex_);
            bitmap_.Reset(pieces);
        }
        observer_.Progress(0);
        observer_.BlockMapChanged(0);
        observer_.FileText({}, FromUtf8(source.string()));
        auto header = HeaderBlock(dest, static_cast<std::int32_t>(size), total);
        if (!header) return -1;
        // A failed header write retries from the connect, with a new connection and a fresh open.
        if (s.WriteAll(*header, stop, kIdle) != net::IoStatus::Ok) {
            if (stop.Wait(options_.retryPause)) return 2;
            continue;
        }
        std::vector<std::uint8_t> chunk(kChunk);
        std::uint64_t sent = 0;
        bool broken = false;
        while (sent < size && !stop.IsSet()) {
            ssize_t n = ::read(fd.Get(), chunk.data(), chunk.size());
            // The loop can end with sent below size; broken stays false, so the attempt still
            // reports success.
            if (n <= 0) break;  // the file shrank: the teacher sees a short file
            if (s.WriteAll(std::span(chunk).first(static_cast<std::size_t>(n)), stop, kIdle) != net::IoStatus::Ok) {
                broken = true;
                break;
            }
            sent += static_cast<std::uint64_t>(n);
            {
                std::lock_guard lock(mutex_);
                // Passes the sent bytes divided by 8192: 65536 bytes sent gives 8. SetAll at the
                // end also covers the last part-filled group.
                bitmap_.SetFirstBytes(static_cast<std::size_t>(sent / 8192));
                if (sent == size) bitmap_.SetAll();
            }
            // size is above zero here, because the loop runs only while sent < size.
            observer_.Progress(static_cast<int>(sent * 100 / size));
            observer_.BlockMapChanged(0);
        }
        // A stop outranks the result of the transfer, so the caller sees 2 even after a complete
        // file.
        if (stop.IsSet()) return 2;
        if (!broken) return 1;
        // A failed send starts the whole file again.
        if (stop.Wait(options_.retryPause)) return 2;
    }
    return 2;
}

}  // namespace ft
