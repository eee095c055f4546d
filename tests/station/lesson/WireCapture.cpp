/*
 * Listens to the datagrams a lesson controller puts on a classroom's multicast groups. The
 * constructor joins the lesson and login groups (prefix + "." + classroom) on both student and
 * teacher ports, and keeps one socket per channel, in order. Run performs the action, then sends a
 * numbered marker through each open sender and reads every socket until each marker has come back
 * or five seconds pass. It returns the other datagrams grouped by port. SentPacket decodes the
 * header: a two-digit type at bytes 5–6, a sequence at 8, a target count at 16, the targets from
 * 20, then the sender slot and the body.
 */
#include "platform/net/OwnAddress.h"
#include "platform/net/UdpSocket.h"
#include "WireCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <set>

#include "platform/base/Bytes.h"

namespace {

// A running count is appended, so each marker differs from every earlier one.
constexpr char kMarker[] = "LXMARKER";

int OpenListener(const std::string& group, std::uint16_t port) {
    // A group address that fails to parse becomes 0. Release hands the descriptor over, and the
    // destructor closes it.
    return net::OpenGroupReceiver(net::ParseAddress(group).value_or(0), port, 0, 4 << 20).Release();
}

}  // namespace

// Reads two ASCII digits, so '2','1' gives 21.
int SentPacket::Type() const { return (bytes[5] - '0') * 10 + (bytes[6] - '0'); }
std::uint64_t SentPacket::Sequence() const { return LoadU64(bytes.data() + 8); }
std::vector<std::uint32_t> SentPacket::Targets() const {
    std::vector<std::uint32_t> out;
    std::uint32_t n = LoadU32(bytes.data() + 16);
    // Stops early once a target and the slot after it would not fit in the packet.
    for (std::uint32_t i = 0; i < n && 24 + 4 * i <= bytes.size(); ++i) out.push_back(LoadU32(bytes.data() + 20 + 4 * i));
    return out;
}
std::uint32_t SentPacket::SenderSlot() const { return LoadU32(bytes.data() + 20 + 4 * Targets().size()); }
std::vector<std::uint8_t> SentPacket::Body() const {
    return {bytes.begin() + 24 + 4 * static_cast<std::ptrdiff_t>(Targets().size()), bytes.end()};
}
std::uint32_t SentPacket::BodyU32(std::size_t offset) const {
    auto body = Body();
    // An offset whose four bytes run past the body gives 0xFFFFFFFF.
    return offset + 4 <= body.size() ? LoadU32(body.data() + offset) : 0xFFFFFFFFu;
}

WireCapture::WireCapture(int classroom) {
    const std::pair<const char*, std::uint16_t> channels[] = {
        {kLessonGroup, kStudentLessonPort}, {kLessonGroup, kTeacherLessonPort},
        {kLoginGroup, kStudentLoginPort}, {kLoginGroup, kTeacherLoginPort}};
    ok_ = true;
    for (auto [prefix, port] : channels) {
        int fd = OpenListener(std::string(prefix) + "." + std::to_string(classroom), port);
        // A failed socket still gets its -1 entry, so fds_, ports_ and the poll list stay
        // index-aligned.
        if (fd < 0) ok_ = false;
        fds_.push_back(fd);
        ports_.push_back(port);
    }
}

WireCapture::~WireCapture() {
    for (int fd : fds_) {
        if (fd >= 0) ::close(fd);
    }
}

std::vector<SentPacket> WireCapture::Run(CLessonCtrl& ctrl, const std::function<void()>& action) {
    action();
    // One marker through each open sender.
    std::set<std::string> pending;
    for (LessonSocket which : {LessonSocket::LessonSender, LessonSocket::LoginSender}) {
        CClassSocket& socket = ctrl.Socket(which);
        // No marker is awaited from a closed sender.
        if (!socket.IsSenderOpen()) continue;
        std::string marker = kMarker + std::to_string(++markerCount_);
        socket.Send(std::span(reinterpret_cast<const std::uint8_t*>(marker.data()), marker.size()));
        pending.insert(marker);
    }
    std::map<std::uint16_t, std::vector<std::vector<std::uint8_t>>> received;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<pollfd> polls;
    for (int fd : fds_) polls.push_back({fd, POLLIN, 0});
    std::vector<std::uint8_t> buffer(65536);
    while (!pending.empty() && std::chrono::steady_clock::now() < deadline) {
        // The 100 ms timeout lets the deadline be rechecked even when nothing arrives.
        if (::poll(polls.data(), polls.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < polls.size(); ++i) {
            if (!(polls[i].revents & POLLIN)) continue;
            ssize_t n = ::recv(fds_[i], buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n <= 0) continue;
            std::string head(reinterpret_cast<const char*>(buffer.data()),
                             std::min<std::size_t>(static_cast<std::size_t>(n), 64));
            // A marker is shorter than the 64-byte head, so the head is the whole marker and
            // erases it exactly.
            if (head.rfind(kMarker, 0) == 0) {
                pending.erase(head);
                continue;
            }
            received[ports_[i]].emplace_back(buffer.begin(), buffer.begin() + n);
        }
    }
    std::vector<SentPacket> out;
    // The map walks the ports in ascending order. Repeated identical datagrams in a row on one
    // port collapse into a single entry with a copy count.
    for (auto& [port, datagrams] : received) {
        for (auto& d : datagrams) {
            if (!out.empty() && out.back().port == port && out.back().bytes == d) {
                ++out.back().copies;
            } else {
                out.push_back({port, std::move(d), 1});
            }
        }
    }
    if (!pending.empty()) out.push_back({0, {}, -1});  // a marker never came: the run is void
    return out;
}
