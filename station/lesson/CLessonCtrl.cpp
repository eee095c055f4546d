/*
 * Sets up a station's class-room channel. Init resets the sockets, reads dll.ini and opens the
 * sockets of the role. A student's lesson sockets open only after OnLoginResult accepts its login
 * and close again on a refusal. The file also gathers the folders searched for waveform caches.
 */
#include "station/lesson/CLessonCtrl.h"


#include <chrono>
#include <ctime>
#include <random>
#include <thread>

#include "platform/base/DebugLog.h"
#include "platform/base/Module.h"
#include "station/common/NativePath.h"
#include "station/common/Translation.h"
#include "station/lesson/WaveformCache.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/SocketSupport.h"

namespace {

constexpr int kTtl = 3;
constexpr int kLoopback = 0;

}  // namespace

CLessonCtrl::CLessonCtrl() : translate_(GetLangString) {}

CLessonCtrl::~CLessonCtrl() {
    for (auto& socket : sockets_) socket.Close();
}

std::string CLessonCtrl::Group(const char* prefix) const {
    return ToUtf8(FormatW("%s.%d", FromUtf8(prefix).c_str(), classroom_));
}

std::string CLessonCtrl::IniFile() const { return ProgramFolder() + "dll.ini"; }

bool CLessonCtrl::Init(Role role, HWND parent, HWND owner, int classroom, Translator translate) {
    // Closing first lets Init run again for another classroom or role without sockets left open
    // from the earlier call.
    for (auto& socket : sockets_) socket.Close();
    role_ = role;
    parent_ = parent;
    owner_ = owner;
    // A group's last byte: a number outside it would name no group at all.
    classroom_ = ClampClassroom(classroom);
    if (classroom_ != classroom)
        DebugLog("lesson", "classroom " + std::to_string(classroom) + " outside 0..255, " + std::to_string(classroom_) + " used");
    translate_ = translate ? std::move(translate) : Translator(GetLangString);
    loggedIn_ = false;
    std::uint32_t own = 0;
    // Zero marks an unknown address when the lookup fails; OnMonitorSelect then never matches,
    // because it rejects zero.
    ownAddress_ = GetLocalIPAddress(own) ? own : 0;
    GetLocalComputerName(computerName_);
    displayName_ = computerName_;

    ReadSettings();
    ReadDirSettings();
    BuildMethodCatalogue();
    // This is set after ReadSettings, so text preview sync is on whatever dll.ini holds.
    settings_.syncTextPreview = 1;

    std::string lessonGroup = Group(kLessonGroup);
    std::string loginGroup = Group(kLoginGroup);
    // The login receiver hands direct deliveries to directHandler_, which is bound before the
    // receiver is created; SetDirectHandler rebinds it later.
    Socket(LessonSocket::LoginReceiver).SetOwner(directHandler_);
    bool open = true;
    // A teacher sends on the teacher ports and listens on the student ports of both groups. A
    // student opens only the login pair here and the lesson pair once its login is accepted.
    if (role == Role::Teacher) {
        teacherFlag_ = true;
        // open collects every result, so one failure makes Init return false while the other
        // sockets stay open.
        open &= Socket(LessonSocket::LessonSender).CreateSender(lessonGroup, kTeacherLessonPort, kTtl, kLoopback, true);
        open &= Socket(LessonSocket::LessonReceiver).CreateReceiver(owner_, lessonGroup, kStudentLessonPort, true);
        open &= Socket(LessonSocket::LoginSender).CreateSender(loginGroup, kTeacherLoginPort, kTtl, kLoopback, true);
        open &= Socket(LessonSocket::LoginReceiver).CreateReceiver(owner_, loginGroup, kStudentLoginPort, true);
    } else {
        teacherFlag_ = false;
        open &= Socket(LessonSocket::LoginSender).CreateSender(loginGroup, kStudentLoginPort, kTtl, kLoopback, true);
        open &= Socket(LessonSocket::LoginReceiver).CreateReceiver(owner_, loginGroup, kTeacherLoginPort, true);
    }
    if (!open) DebugLog("lesson", "the class-room sockets of " + lessonGroup + " did not all open");
    return open;
}

void CLessonCtrl::Close() {
    for (auto& socket : sockets_) socket.Close();
    loggedIn_ = false;
    FreeSteps();
    WriteSettings();
}

void CLessonCtrl::ReadSettings() { settings_.Read(IniFile()); }

void CLessonCtrl::WriteSettings() { settings_.Write(IniFile()); }

void CLessonCtrl::ReadDirSettings() { dirs_.Read(IniFile()); }

void CLessonCtrl::SetDirectHandler(classroom::DirectHandler handler) {
    directHandler_ = std::move(handler);
    Socket(LessonSocket::LoginReceiver).SetOwner(directHandler_);
}

void CLessonCtrl::SetTeachMode(TeachMode mode) {
    teachMode_ = mode;
    if (teacherFlag_) SendTeachMode();
}

// Students answer an invitation at slightly different times so that their
// answers do not all arrive at once.
void CLessonCtrl::SpreadWait() const {
    // The seed mixes the own address with the current time, so stations started at the same second
    // still draw different values.
    auto seed = static_cast<std::uint32_t>(ownAddress_ * 3u + static_cast<std::uint32_t>(std::time(nullptr)));
    std::minstd_rand random(seed);
    random.discard(2);
    int r = static_cast<int>(random() % 32768u);
    // r lies in 0..32767, so dividing by 163 gives a sleep of 0 to 201 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(r / 163));
}

void CLessonCtrl::Login() {
    // Only a station that is not logged in waits, so a repeated login from an accepted station
    // goes out at once.
    if (!loggedIn_) SpreadWait();
    classroom::LoginRequest login;
    login.address = ownAddress_;
    login.loggedIn = loggedIn_ ? 1 : 0;
    login.computerName = computerName_;
    SendOn(LessonSocket::LoginSender, classroom::LoginPacket(login));
}

void CLessonCtrl::OpenLessonSockets(std::uint16_t sendPort, std::uint16_t receivePort, bool copyBuffers) {
    std::string group = Group(kLessonGroup);
    Socket(LessonSocket::LessonSender).CreateSender(group, sendPort, kTtl, kLoopback, true);
    CClassSocket& receiver = Socket(LessonSocket::LessonReceiver);
    receiver.CreateReceiver(owner_, group, receivePort, true);
    // Only the student path in OnLoginResult passes true, so only a student's lesson receiver gets
    // copy buffers.
    if (copyBuffers) {
        for (int type : {1, 6, 7, 8, 9, 10}) receiver.EnableCopyBuffer(type);
    }
}

void CLessonCtrl::CloseLessonSockets() {
    Socket(LessonSocket::LessonSender).Close();
    Socket(LessonSocket::LessonReceiver).Close();
}

void CLessonCtrl::OnLoginResult(std::uint32_t result) {
    if (role_ != Role::Student) return;
    // Result 0 closes the lesson sockets. Any other result opens them once, and a further
    // acceptance while logged in changes nothing.
    if (result == 0) {
        loggedIn_ = false;
        CloseLessonSockets();
        return;
    }
    if (loggedIn_) return;
    loggedIn_ = true;
    OpenLessonSockets(kStudentLessonPort, kTeacherLessonPort, true);
}

void CLessonCtrl::OnMonitorSelect(std::uint32_t address) {
    // An address of zero never selects, so a station whose address lookup failed is never taken as
    // selected.
    selected_ = address != 0 && address == ownAddress_;
}

std::vector<std::string> CLessonCtrl::WaveformCacheFolders() const {
    std::vector<std::string> folders;
    // Adds each non-empty folder once, in the order master, slave, working folder, temporary
    // folder.
    auto add = [&](std::string folder) {
        if (folder.empty()) return;
        for (const auto& f : folders) {
            if (f == folder) return;
        }
        folders.push_back(std::move(folder));
    };
    add(NativeFolderOf(masterFile_));
    add(NativeFolderOf(slaveFile_));
    add(workingFolder_);
    // tempDir is turned into a native path; the working folder is used as stored.
    if (!dirs_.tempDir.empty()) add(ToNativePath(dirs_.tempDir));
    return folders;
}

int CLessonCtrl::DeleteWaveformCache(WStringView mediaName) const {
    // The global DeleteWaveformCache removes the files; this member only chooses the folders.
    return ::DeleteWaveformCache(mediaName, WaveformCacheFolders());
}
