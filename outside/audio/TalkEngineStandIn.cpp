// Stand-in for the talk engine. It keeps the state of its one connection
// (none, prepared to talk or to listen, running) and checks the calls
// against it and their arguments, records each call with its result, and
// moves no sound.
#include <arpa/inet.h>

#include <mutex>
#include <string>

#include "outside/audio/TalkEngineApi.h"
#include "outside/common/OutsideLog.h"

namespace {

// Which way the one connection is prepared; None until a Create call succeeds, and again after
// AudioClose.
enum class Link { None, Talk, Listen };

// The single connection every entry point shares; each entry holds mutex for its whole check and
// update, so calls from several threads apply one after another.
struct Connection {
    std::mutex mutex;
    Link link = Link::None;
    bool running = false;
    std::string group;
    int port = 0;
    // Set by SetSaveFileName and not cleared by AudioClose.
    std::string saveFile;
};

Connection& State() {
    // A function-local static, built on first use by any entry point.
    static Connection connection;
    return connection;
}

// A dotted IPv4 multicast address (224.0.0.0 to 239.255.255.255).
bool IsMulticastGroup(const char* text) {
    if (text == nullptr) return false;
    in_addr address{};
    if (::inet_pton(AF_INET, text, &address) != 1) return false;
    const unsigned first = ntohl(address.s_addr) >> 24;
    return first >= 224 && first <= 239;
}

bool IsPort(int port) { return port > 0 && port <= 65535; }

bool Report(const char* entry, const std::string& arguments, bool result) {
    outside::LogCall("audio", entry, arguments.empty() ? std::string(result ? "-> 1" : "-> 0")
                                                       : arguments + (result ? " -> 1" : " -> 0"));
    return result;
}

bool Prepare(Link link, const char* entry, const char* group, int port, const std::string& arguments) {
    Connection& c = State();
    std::lock_guard lock(c.mutex);
    // A rejected group or port leaves the earlier connection as it was.
    if (!IsMulticastGroup(group) || !IsPort(port)) return Report(entry, arguments, false);
    // A new connection replaces the one prepared before.
    c.link = link;
    // A replaced connection is not running until AudioStart is called again.
    c.running = false;
    c.group = group;
    c.port = port;
    return Report(entry, arguments, true);
}

// Writes a null pointer as "(null)" in the log text instead of building a string from it.
std::string Text(const char* s) { return s == nullptr ? std::string("(null)") : std::string(s); }

}  // namespace

LX_OUTSIDE_EXPORT bool AudioCreate_TalkTo(int device, const char* group, int port, int option) {
    const std::string args =
        std::to_string(device) + " " + Text(group) + " " + std::to_string(port) + " " + std::to_string(option);
    return Prepare(Link::Talk, talkengine::kCreateTalkTo, group, port, args);
}

LX_OUTSIDE_EXPORT bool AudioCreate_ListenFrom(const char* group, int port) {
    return Prepare(Link::Listen, talkengine::kCreateListenFrom, group, port, Text(group) + " " + std::to_string(port));
}

LX_OUTSIDE_EXPORT bool AudioTurn_TalkTo(int a, int b) {
    Connection& c = State();
    std::lock_guard lock(c.mutex);
    // Turning needs only some prepared connection; the numeric arguments are logged but not
    // checked, and running is kept.
    const bool ok = c.link != Link::None;
    if (ok) c.link = Link::Talk;
    return Report(talkengine::kTurnTalkTo, std::to_string(a) + " " + std::to_string(b), ok);
}

LX_OUTSIDE_EXPORT bool AudioTurn_ListenFrom(int a, int b, int d, int e) {
    Connection& c = State();
    std::lock_guard lock(c.mutex);
    const bool ok = c.link != Link::None;
    if (ok) c.link = Link::Listen;
    return Report(talkengine::kTurnListenFrom,
                  std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + " " + std::to_string(e), ok);
}

LX_OUTSIDE_EXPORT bool AudioStart() {
    Connection& c = State();
    std::lock_guard lock(c.mutex);
    const bool ok = c.link != Link::None;
    if (ok) c.running = true;
    return Report(talkengine::kStart, "", ok);
}

LX_OUTSIDE_EXPORT bool AudioStop() {
    Connection& c = State();
    std::lock_guard lock(c.mutex);
    // Reports failure when nothing was running, yet leaves running false in every case.
    const bool ok = c.running;
    c.running = false;
    return Report(talkengine::kStop, "", ok);
}

LX_OUTSIDE_EXPORT bool AudioClose() {
    Connection& c = State();
    std::lock_guard lock(c.mutex);
    c.link = Link::None;
    c.running = false;
    c.group.clear();
    c.port = 0;
    // Close always succeeds, even with nothing open.
    return Report(talkengine::kClose, "", true);
}

LX_OUTSIDE_EXPORT bool SetSaveFileName(const char* fileName) {
    Connection& c = State();
    std::lock_guard lock(c.mutex);
    const bool ok = fileName != nullptr && *fileName != '\0';
    if (ok) c.saveFile = fileName;
    return Report(talkengine::kSetSaveFileName, Text(fileName), ok);
}
