// Test-only station: runs a class-room channel in the teacher or the student
// role on a classroom number and is driven line by line from its standard
// input. Every received class-room packet is printed as one line; every
// command is answered with "done <verb>" once it has run.
//
//   lxstation_harness --role teacher|student [--classroom N] [--folder DIR]
//
// Commands: invite | login | reply <ip> <result> <display name> |
// class <100|101|102> | mode <100|101|102> | cmd <word> | cmdto <word> <ip>[,<ip>...] |
// cmdarg <word> <value> | monitor <ip> | logout | chat <text> | steps <code>... |
// status | quit
#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "platform/base/Module.h"
#include "platform/win/Messages.h"
#include "station/lesson/CLessonCtrl.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/ItemPackets.h"
#include "station/protocol/SocketSupport.h"
#include "support/StdinCommands.h"

namespace {

// Flushes after every line so a process reading the harness output sees each line at once, not
// when the buffer fills.
void Print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Ip(std::uint32_t address) { return FormatIPv4(address); }

// Starts from 0, so the result is 0 whenever ParseIPv4 does not set it.
std::uint32_t ParseIp(const std::string& text) {
    std::uint32_t a = 0;
    ParseIPv4(text, a);
    return a;
}

// ctrl_ is declared after owner_, so it is built after the message window exists and destroyed
// before it. Init is given owner_'s window, and received packets arrive in OnMessage as
// WM_LM_PACKET.
class Harness {
public:
    Harness(Role role, int classroom)
        : role_(role), owner_([this](UINT msg, WPARAM w, LPARAM l) { return OnMessage(msg, w, l); }) {
        // Runs in the constructor body, after owner_ has its window. The ready line reports the
        // address the controller took.
        ctrl_.Init(role, 0, owner_.Hwnd(), classroom);
        Print(std::string("ready role=") + (role == Role::Teacher ? "teacher" : "student") +
              " address=" + Ip(ctrl_.OwnAddress()));
    }

    void Close() { ctrl_.Close(); }

    // One command line; false for quit.
    bool Command(const std::string& line) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        // Blank lines are ignored and get no done line.
        if (verb.empty()) return true;
        if (verb == "quit") return false;
        if (verb == "invite") {
            ctrl_.SendLoginInvite();
        } else if (verb == "login") {
            ctrl_.Login();
        } else if (verb == "reply") {
            // Everything after the result is the display name, spaces included. The computer name
            // comes from the last login seen from that address; map operator[] yields an empty
            // name if none was seen.
            std::string ip, display;
            std::uint32_t result = 0;
            in >> ip >> result;
            std::getline(in >> std::ws, display);
            std::uint32_t address = ParseIp(ip);
            classroom::RosterEntry entry;
            entry.computerName = names_[address];
            entry.displayName = FromUtf8(display);
            ctrl_.SendLoginReply(address, result, entry);
        } else if (verb == "class") {
            int state = 0;
            in >> state;
            // The number is cast straight to ClassState, then set locally and broadcast. mode
            // below only sets the local teach mode and sends nothing.
            ctrl_.SetClassState(static_cast<ClassState>(state));
            ctrl_.SendClassState();
        } else if (verb == "mode") {
            int mode = 0;
            in >> mode;
            ctrl_.SetTeachMode(static_cast<TeachMode>(mode));
        } else if (verb == "cmd") {
            std::uint32_t word = 0;
            in >> word;
            ctrl_.SendStudentCommand(classroom::CommandWord{word});
        } else if (verb == "cmdto") {
            std::uint32_t word = 0;
            std::string list;
            in >> word >> list;
            std::vector<std::uint32_t> targets;
            std::istringstream items(list);
            // Addresses are split on commas, and each item goes through ParseIp.
            for (std::string ip; std::getline(items, ip, ',');) targets.push_back(ParseIp(ip));
            ctrl_.SendCommandTo(targets, classroom::CommandWord{word});
        } else if (verb == "cmdarg") {
            std::uint32_t word = 0, value = 0;
            in >> word >> value;
            ctrl_.SendCommandArg(classroom::CommandWord{word}, value);
        } else if (verb == "monitor") {
            std::string ip;
            in >> ip;
            ctrl_.SendMonitorSelect(ParseIp(ip));
        } else if (verb == "logout") {
            ctrl_.SendLogout();
        } else if (verb == "chat") {
            std::string text;
            std::getline(in >> std::ws, text);
            ctrl_.SendChat({ctrl_.OwnAddress(), FromUtf8(text)});
        } else if (verb == "steps") {
            std::vector<std::int32_t> codes;
            // Reads integers until the line ends or a non-number appears; an empty list is still
            // sent.
            for (std::int32_t code; in >> code;) codes.push_back(code);
            ctrl_.SendStepList(codes);
        } else if (verb == "status") {
            // The status line is printed first, followed by "done status".
            Print(Status());
        } else {
            // Unknown verbs get an error line instead of a done line, and reading goes on.
            Print("error unknown command " + verb);
            return true;
        }
        Print("done " + verb);
        return true;
    }

private:
    // Booleans print as 1 or 0, since no boolalpha is set, and class and mode print as their enum
    // values.
    std::string Status() const {
        std::ostringstream s;
        s << "status loggedin=" << ctrl_.IsLoggedIn()
          << " lesson=" << (ctrl_.Socket(LessonSocket::LessonReceiver).IsReceiverOpen() ? "open" : "closed")
          << " class=" << static_cast<int>(ctrl_.GetState()) << " mode=" << static_cast<int>(ctrl_.GetMode())
          << " selected=" << ctrl_.IsSelected() << " display=" << ToUtf8(ctrl_.DisplayName());
        return s.str();
    }

    LRESULT OnMessage(UINT msg, WPARAM, LPARAM l) {
        // Any other message returns 0 untouched. The packet line is printed before any reaction
        // line, so a reader sees the trigger first.
        if (msg != classroom::WM_LM_PACKET) return 0;
        const classroom::ClassPacket& packet = classroom::PacketFromLParam(l);
        std::ostringstream s;
        s << "recv type=" << packet.type << " from=" << Ip(packet.sender) << " seq=" << packet.sequence
          << " size=" << packet.body.size();
        // The magic is read only with at least 8 body bytes and the command word at offset 8 only
        // with at least 12, keeping both reads inside the body.
        if (packet.body.size() >= 8) s << " magic=" << LoadU32(packet.body.data());
        if (packet.body.size() >= 12) s << " cmd=" << LoadU32(packet.body.data() + 8);
        std::string reaction = React(packet, s);
        Print(s.str());
        if (!reaction.empty()) Print(reaction);
        return 0;
    }

    // The little the harness does on receipt, as a station's dispatcher would.
    std::string React(const classroom::ClassPacket& packet, std::ostringstream& s) {
        using namespace classroom;
        // Control packets are handled in both roles, command packets only by a student, and item
        // packets only when they carry a chat. A body that fails ParseCommandBody for the expected
        // magic is dropped.
        if (packet.type == kTypeControl) {
            auto body = ParseCommandBody(packet.body, kMagicControl);
            if (!body) return {};
            switch (body->command) {
            case kCmdInvite:
                // A student answers each invitation with a login at once; a teacher does nothing.
                if (role_ == Role::Student) {
                    ctrl_.Login();
                    return "sent login";
                }
                break;
            case kCmdLogin:
                if (auto login = ReadLoginRequest(body->args)) {
                    // The teacher records the computer name so that a later reply command can
                    // return it in the roster entry.
                    names_[login->address] = login->computerName;
                    s << " address=" << Ip(login->address) << " loggedin=" << int(login->loggedIn)
                      << " name=" << ToUtf8(login->computerName);
                }
                break;
            case kCmdLoginReply:
                if (auto reply = ReadLoginReply(body->args)) {
                    s << " target=" << Ip(reply->address) << " result=" << reply->result;
                    // Only the student named in the reply applies the result and display name;
                    // everyone else just prints the target.
                    if (role_ == Role::Student && reply->address == ctrl_.OwnAddress()) {
                        ctrl_.OnLoginResult(reply->result);
                        ctrl_.SetDisplayName(reply->entry.displayName);
                        return "login " + Status();
                    }
                }
                break;
            case kCmdMonitorSelect:
                if (auto address = ReadAddressArg(body->args); address && role_ == Role::Student) {
                    ctrl_.OnMonitorSelect(*address);
                    return "monitor " + Status();
                }
                break;
            case kCmdLogout:
                if (role_ == Role::Student) {
                    // Logout clears the login result with 0 and moves the class to AfterClass.
                    ctrl_.OnLoginResult(0);
                    ctrl_.SetClassState(ClassState::AfterClass);
                    return "logout " + Status();
                }
                break;
            default:
                break;
            }
        } else if (packet.type == kTypeCommand && role_ == Role::Student) {
            auto body = ParseCommandBody(packet.body, kMagicCommand);
            if (!body) return {};
            switch (body->command) {
            // On a student, command words 500 to 502 set the teach mode and 505 to 507 set the
            // class state; any other word is only printed.
            case 500: ctrl_.SetTeachMode(TeachMode::None); break;
            case 501: ctrl_.SetTeachMode(TeachMode::Live); break;
            case 502: ctrl_.SetTeachMode(TeachMode::Material); break;
            case 505: ctrl_.SetClassState(ClassState::InClass); break;
            case 506: ctrl_.SetClassState(ClassState::AfterClass); break;
            case 507: ctrl_.SetClassState(ClassState::Paused); break;
            default: break;
            }
        } else if (packet.type == kTypeItems) {
            auto body = ParseCommandBody(packet.body, kMagicItems);
            if (body && body->command == kCmdChat) {
                if (auto chat = ReadChat(body->args)) s << " text=" << ToUtf8(chat->line);
            }
        }
        return {};
    }

    Role role_;
    win::FunctionTarget owner_;
    CLessonCtrl ctrl_;
    std::map<std::uint32_t, WString> names_;  // computer names from logins, by address
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Role role = Role::Teacher;
    int classroom = 5;
    std::string folder;
    // Arguments are read as key/value pairs. Unknown keys are skipped, a trailing key without a
    // value is ignored, and a non-number for --classroom makes std::stoi throw.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        std::string value = argv[i + 1];
        // Any role other than student means teacher.
        if (key == "--role") role = value == "student" ? Role::Student : Role::Teacher;
        else if (key == "--classroom") classroom = std::stoi(value);
        else if (key == "--folder") folder = value;
    }
    // The folder is overridden before Winsock and the harness are set up.
    if (!folder.empty()) OverrideProgramFolder(folder);
    InitWinsock();

    Harness harness(role, classroom);

    int rc = 0;
    {
        // StdinCommands lives only in this block, so it is destroyed once the event loop returns,
        // before Close and CleanupWinsock.
        StdinCommands commands([&harness](const std::string& line) { return harness.Command(line); });
        rc = app.exec();
    }
    // Close runs before CleanupWinsock, so the controller shuts down while Winsock is still
    // initialised.
    harness.Close();
    CleanupWinsock();
    return rc;
}
