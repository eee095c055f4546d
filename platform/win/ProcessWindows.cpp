/*
 * Lets other processes reach windows of this one. A window exported into one of a fixed number of
 * slots gets a process handle that packs a marker bit, the process id and the slot. A post to
 * another process's handle sends a 24-byte datagram to that process's Unix socket mailbox in the
 * runtime folder. The thread of an open ProcessMailbox receives each datagram and posts it to the
 * slot's exported window, or to all of them for a broadcast. g_exports is shared under
 * g_exportMutex, and only one mailbox may be open per process.
 */
#include "platform/win/ProcessWindows.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/Bytes.h"
#include "platform/base/DebugLog.h"
#include "platform/base/Event.h"
#include "platform/base/UniqueFd.h"
#include "platform/ipc/RuntimeFolder.h"
#include "platform/win/Messages.h"

namespace win {

namespace {

// A process handle keeps the slot in its low four bits and the process id above them; only the
// id's low 26 bits are kept.
constexpr HWND kPidShift = 4;
constexpr HWND kSlotMask = 0xF;
constexpr HWND kPidMask = 0x3FFFFFF;  // 26 bits of process id
constexpr std::uint32_t kBroadcastSlot = 0xFFFFFFFF;

// A mailbox datagram (24 bytes, little-endian):
//   0 u32 slot (kBroadcastSlot: every exported window)
//   4 u32 message id
//   8 u64 wParam
//  16 i64 lParam
struct MailboxRecord {
    static constexpr std::size_t kSize = 24;
    std::uint32_t slot = 0;
    std::uint32_t msg = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;

    std::array<std::uint8_t, kSize> Bytes() const {
        std::array<std::uint8_t, kSize> out{};
        ByteWriter w;
        w.U32(slot).U32(msg).U64(wParam).I64(lParam);
        std::copy(w.Data().begin(), w.Data().end(), out.begin());
        return out;
    }
    static std::optional<MailboxRecord> Read(std::span<const std::uint8_t> bytes) {
        // Read rejects any length but 24, so a truncated or padded datagram is dropped.
        if (bytes.size() != kSize) return std::nullopt;
        ByteReader r(bytes);
        MailboxRecord m;
        m.slot = r.U32();
        m.msg = r.U32();
        m.wParam = r.U64();
        m.lParam = r.I64();
        if (!r.Ok()) return std::nullopt;
        return m;
    }
};

// The exported windows of this process, by slot.
std::mutex g_exportMutex;
std::array<HWND, kMaxExportedWindows> g_exports{};

// Example: pid 1234 and slot 2 give kProcessHandleBit | 19744 | 2, since 1234 << 4 is 19744.
HWND MakeHandle(int pid, std::size_t slot) {
    return kProcessHandleBit | (static_cast<HWND>(pid) & kPidMask) << kPidShift | static_cast<HWND>(slot);
}

std::vector<HWND> ExportedWindows() {
    std::lock_guard lock(g_exportMutex);
    std::vector<HWND> out;
    for (HWND h : g_exports) {
        if (h != 0) out.push_back(h);
    }
    return out;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // A path that fills sun_path is refused, so the final zeroed byte stays as its terminator; an
    // empty path (no runtime folder) is refused too.
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Sends one record to the mailbox at path; false when nobody listens there.
bool SendRecord(const std::string& path, const MailboxRecord& record) {
    sockaddr_un addr{};
    if (!MakeAddress(path, addr)) return false;
    // The socket is non-blocking, so a full receiver queue yields EAGAIN instead of a stall.
    const UniqueFd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return false;
    const auto bytes = record.Bytes();
    ssize_t n = -1;
    // A full mailbox: a few short waits for room, never an unbounded one.
    for (int attempt = 0; attempt < 50; ++attempt) {
        n = sendto(fd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr),
                   sizeof addr);
        // Only EAGAIN retries, and 50 waits of up to 20 ms bound the stall at about one second;
        // any other error ends at once.
        if (n >= 0 || errno != EAGAIN) break;
        pollfd p{fd.Get(), POLLOUT, 0};
        poll(&p, 1, 20);
    }
    return n == static_cast<ssize_t>(bytes.size());
}

void Deliver(const MailboxRecord& record) {
    const WPARAM w = static_cast<WPARAM>(record.wParam);
    const LPARAM l = static_cast<LPARAM>(record.lParam);
    if (record.slot == kBroadcastSlot) {
        // ExportedWindows copies the slots, so the posts run without g_exportMutex held.
        for (HWND local : ExportedWindows()) PostMessage(local, record.msg, w, l);
        return;
    }
    // A slot from another process is checked against the table size before it is used as an index.
    if (record.slot >= kMaxExportedWindows) return;
    HWND local = 0;
    {
        std::lock_guard lock(g_exportMutex);
        local = g_exports[record.slot];
    }
    if (local != 0) PostMessage(local, record.msg, w, l);
}

std::atomic<bool> g_mailboxOpen{false};

}  // namespace

// Only values within 31 bits that carry the marker bit count, so a larger HWND is never taken for
// a process handle.
bool IsProcessHandle(HWND hwnd) { return (hwnd & ~static_cast<HWND>(0x7FFFFFFF)) == 0 && (hwnd & kProcessHandleBit) != 0; }

int ProcessOfHandle(HWND hwnd) {
    return IsProcessHandle(hwnd) ? static_cast<int>((hwnd >> kPidShift) & kPidMask) : 0;
}

HWND ExportWindow(HWND local) {
    // Only a live local target can be exported; a process handle is refused, so handles never
    // nest.
    if (local == 0 || IsProcessHandle(local) || !IsWindow(local)) return 0;
    const int pid = static_cast<int>(getpid());
    std::lock_guard lock(g_exportMutex);
    std::optional<std::size_t> free;
    for (std::size_t slot = 0; slot < g_exports.size(); ++slot) {
        if (g_exports[slot] == local) return MakeHandle(pid, slot);
        // The same pass frees the slots of closed targets and remembers the first free slot; a
        // full table returns 0.
        if (g_exports[slot] != 0 && !IsWindow(g_exports[slot])) g_exports[slot] = 0;  // a target that closed
        if (g_exports[slot] == 0 && !free) free = slot;
    }
    if (!free) return 0;
    g_exports[*free] = local;
    return MakeHandle(pid, *free);
}

void UnexportWindow(HWND local) {
    std::lock_guard lock(g_exportMutex);
    for (HWND& h : g_exports) {
        if (h == local) h = 0;
    }
}

HWND LocalWindowOf(HWND processHandle) {
    if (ProcessOfHandle(processHandle) != static_cast<int>(getpid())) return 0;
    std::lock_guard lock(g_exportMutex);
    return g_exports[processHandle & kSlotMask];
}

std::string MailboxPath(int pid) {
    const std::string folder = ipc::RuntimeFolder();
    if (folder.empty()) return {};
    // The path is empty when there is no runtime folder, and that makes every send and every Open
    // fail.
    return folder + "win-" + std::to_string(pid) + ".sock";
}

bool PostToProcess(HWND processHandle, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int pid = ProcessOfHandle(processHandle);
    if (pid <= 0) return false;
    MailboxRecord record;
    record.slot = static_cast<std::uint32_t>(processHandle & kSlotMask);
    record.msg = msg;
    record.wParam = wParam;
    record.lParam = lParam;
    return SendRecord(MailboxPath(pid), record);
}

int BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    int reached = 0;
    const std::vector<HWND> own = ExportedWindows();
    // This process's windows are posted to directly and count once, however many of them there
    // are.
    for (HWND local : own) PostMessage(local, msg, wParam, lParam);
    if (!own.empty()) ++reached;

    const std::string folder = ipc::RuntimeFolder();
    if (folder.empty()) return reached;
    const std::string self = "win-" + std::to_string(getpid()) + ".sock";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return reached;
    std::vector<std::string> mailboxes;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // A name must be win-, at least one character, then .sock; the fixed parts take 9
        // characters. This process's own mailbox is skipped.
        if (name.rfind("win-", 0) == 0 && name.size() > 9 && name.ends_with(".sock") && name != self)
            mailboxes.push_back(folder + name);
    }
    closedir(dir);
    MailboxRecord record;
    record.slot = kBroadcastSlot;
    record.msg = msg;
    record.wParam = wParam;
    record.lParam = lParam;
    // Each mailbox that accepts the datagram adds one; a leftover socket file with no reader adds
    // nothing.
    for (const std::string& path : mailboxes) reached += SendRecord(path, record) ? 1 : 0;
    return reached;
}

// The state is held on the heap, so the receiving thread's raw pointer stays valid until Close has
// joined the thread.
struct ProcessMailbox::State {
    UniqueFd fd;
    std::string path;
    Event stop{true, false};
    std::thread thread;
};

ProcessMailbox::ProcessMailbox() : state_(std::make_unique<State>()) {}

ProcessMailbox::~ProcessMailbox() { Close(); }

bool ProcessMailbox::IsOpen() const { return state_->fd.Valid(); }

std::string ProcessMailbox::Path() const { return state_->path; }

bool ProcessMailbox::Open() {
    if (IsOpen()) return true;
    // Claims the process's single mailbox; every failure below gives the claim back.
    if (g_mailboxOpen.exchange(true)) return false;
    const std::string path = MailboxPath(static_cast<int>(getpid()));
    sockaddr_un addr{};
    UniqueFd fd(MakeAddress(path, addr) ? socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1);
    if (!fd) {
        g_mailboxOpen = false;
        return false;
    }
    // A socket of this process id is left from a process that ended.
    unlink(path.c_str());
    if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        DebugLogf("win", "cannot open the mailbox %s: %s", path.c_str(), std::strerror(errno));
        g_mailboxOpen = false;
        return false;
    }
    state_->fd = std::move(fd);
    state_->path = path;
    // A previous Close left stop set, which would end the new thread at once.
    state_->stop.Reset();
    State* state = state_.get();
    state_->thread = std::thread([state] {
        for (;;) {
            pollfd fds[2] = {{state->stop.Fd(), POLLIN, 0}, {state->fd.Get(), POLLIN, 0}};
            // An interrupted poll retries; any other poll error ends the thread.
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            // Stop is checked first, so Close wins even when datagrams are waiting.
            if (fds[0].revents != 0) return;
            if (fds[1].revents == 0) continue;
            // The buffer is one byte longer than a record, so an oversized datagram reads 25 bytes
            // and fails Read instead of passing truncated.
            std::array<std::uint8_t, MailboxRecord::kSize + 1> buffer{};
            for (;;) {
                // Drains the non-blocking socket until recv fails, normally with EAGAIN once it is
                // empty.
                const ssize_t n = recv(state->fd.Get(), buffer.data(), buffer.size(), 0);
                if (n < 0) break;
                // Anything but a whole record is dropped.
                if (auto record = MailboxRecord::Read(std::span(buffer.data(), static_cast<std::size_t>(n))))
                    Deliver(*record);
            }
        }
    });
    return true;
}

void ProcessMailbox::Close() {
    if (!IsOpen()) return;
    state_->stop.Set();
    // The thread is joined before the descriptor closes, so it never polls a closed or reused
    // descriptor.
    if (state_->thread.joinable()) state_->thread.join();
    state_->fd.Reset();
    unlink(state_->path.c_str());
    state_->path.clear();
    g_mailboxOpen = false;
}

}  // namespace win
