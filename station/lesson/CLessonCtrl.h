// The class-room channel of one station: the four class-room sockets, the
// station's role, address and names, the class state, teach mode and station
// state that the controller and the media windows test before they act, the
// login of students, the exercise settings, one sender for every class-room
// packet, and the sequencing of exercise steps.
//
// Everything runs on the main thread. Received packets go to the owner
// window as WM_LM_PACKET; step records are handed over with WM_LM_STEP
// (SendMessage, lParam = StepRecord*) and the next play range is announced
// with WM_LM_NEXTITEM (posted, lParam = item number).
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"
#include "station/lesson/ExerciseMethods.h"
#include "station/lesson/LessonSettings.h"
#include "station/lesson/LessonTypes.h"
#include "station/lesson/StepRecord.h"
#include "station/protocol/CClassSocket.h"
#include "station/protocol/CarriedBlocks.h"
#include "station/protocol/CollectionBlock.h"
#include "station/protocol/CommandWords.h"
#include "station/protocol/ExamRecords.h"
#include "station/protocol/OutPacket.h"
#include "station/protocol/PacketDelivery.h"
#include "station/protocol/RecordFormat.h"
#include "station/protocol/RosterEntry.h"
#include "station/protocol/SoundOptionBlock.h"
#include "station/protocol/TextBlocks.h"
#include "station/protocol/TextItem.h"
#include "station/protocol/WindowMessages.h"


// Classroom numbers: the last byte of the class-room groups.
inline constexpr int kMinClassroom = 0;
inline constexpr int kMaxClassroom = 255;
constexpr int ClampClassroom(int n) { return n < kMinClassroom ? kMinClassroom : n > kMaxClassroom ? kMaxClassroom : n; }

// The four class-room sockets, in the order the channel owns them.
enum class LessonSocket { LessonSender = 0, LessonReceiver = 1, LoginSender = 2, LoginReceiver = 3 };

// Group prefixes and ports of the class-room channels.
inline constexpr const char* kLessonGroup = "236.2.5";
inline constexpr const char* kLoginGroup = "236.2.6";
inline constexpr std::uint16_t kStudentLessonPort = 2069;  // students send, the teacher hears
inline constexpr std::uint16_t kTeacherLessonPort = 2070;  // the teacher sends, students hear
inline constexpr std::uint16_t kStudentLoginPort = 2071;
inline constexpr std::uint16_t kTeacherLoginPort = 2072;

class CLessonCtrl {
public:
    CLessonCtrl();
    ~CLessonCtrl();
    CLessonCtrl(const CLessonCtrl&) = delete;
    CLessonCtrl& operator=(const CLessonCtrl&) = delete;

    // Opens the sockets of the role on classroom number N. translate turns
    // the English names of steps and methods into the current language
    // (language.ini through GetLangString when none is given).
    // classroom is clamped to 0..255 (see ClampClassroom). False when a
    // class-room socket did not open (the station then hears no class).
    bool Init(Role role, HWND parent, HWND owner, int classroom, Translator translate = {});
    // Closes the sockets, frees the step queue and writes the settings.
    void Close();

    // dll.ini beside the program, section Setting.
    void ReadSettings();
    void WriteSettings();
    void ReadDirSettings();
    LessonSettings& Settings() { return settings_; }
    const LessonSettings& Settings() const { return settings_; }
    LessonDirectories& Directories() { return dirs_; }
    const LessonDirectories& Directories() const { return dirs_; }

    // The owner's handler of direct (type-11) deliveries on the login receiver.
    void SetDirectHandler(classroom::DirectHandler handler);
    // Whether a video capture device is bound (the media engine's answer).
    void SetVideoCaptureProbe(std::function<bool()> probe) { videoCaptureProbe_ = std::move(probe); }

    // State.
    void SetTeachMode(TeachMode mode);  // the teacher then sends it
    void SetClassState(ClassState state) { classState_ = state; }
    void SetStationState(StationState state) { stationState_ = state; }
    ClassState GetState() const { return classState_; }
    TeachMode GetMode() const { return teachMode_; }
    StationState GetStationState() const { return stationState_; }
    void SetCaptureMode(int mode) { settings_.captureMode = mode != 0 ? 1 : 0; }
    int GetCaptureMode() const { return settings_.captureMode; }
    void SetSyncTextPreview(int on) { settings_.syncTextPreview = on; }
    bool GetSyncTextPreview() const { return settings_.syncTextPreview != 0; }
    void SetTeacherFlag(bool teacher) { teacherFlag_ = teacher; }
    bool IsTeacher() const { return teacherFlag_; }
    Role GetRole() const { return role_; }
    int Classroom() const { return classroom_; }
    HWND Owner() const { return owner_; }
    // The window that receives packets, steps and items (Init sets it).
    void SetOwnerWindow(HWND owner) { owner_ = owner; }
    HWND Parent() const { return parent_; }
    void SetClosing(bool closing) { closing_ = closing; }
    bool IsClosing() const { return closing_; }

    std::uint32_t OwnAddress() const { return ownAddress_; }
    const WString& ComputerName() const { return computerName_; }
    const WString& DisplayName() const { return displayName_; }
    void SetDisplayName(WStringView name) { displayName_ = WString(name.substr(0, 255)); }
    std::uint32_t MonitoredStudent() const { return monitored_; }
    bool IsLoggedIn() const { return loggedIn_; }
    bool IsSelected() const { return selected_; }

    // Exercise flags and files.
    // Continue: walk on to the next play range. The media windows' position
    // timers read it on their own thread.
    std::atomic<bool> m_bContinuePlay{false};
    bool m_bLoopPlay = false;      // Loop: repeat the range (or the list)
    void SetNoReencode(bool on) { noReencode_ = on; }
    bool NoReencode() const { return noReencode_; }
    bool IsExplaining() const { return explain_; }
    void SetExplain(bool on) { explain_ = on; }
    double PlayRate() const { return playRate_; }
    void SetPlayRate(double rate) { playRate_ = rate; }
    void SetMasterFile(WStringView path) { masterFile_ = WString(path.substr(0, 259)); }
    void SetSlaveFile(WStringView path) { slaveFile_ = WString(path.substr(0, 259)); }
    void SetCaptureFile(WStringView path) { captureFile_ = WString(path.substr(0, 259)); }
    const WString& MasterFile() const { return masterFile_; }
    const WString& SlaveFile() const { return slaveFile_; }
    const WString& CaptureFile() const { return captureFile_; }
    void SetCaptureCounter(int switchOn, int counter) { captureCounterSwitch_ = switchOn; captureCounter_ = counter; }
    int CaptureCounter() const { return captureCounter_; }
    // The station's working folder (track files, files sent to students).
    void SetWorkingFolder(std::string folder) { workingFolder_ = std::move(folder); }
    // The record late joiners get.
    const StepRecord& CurrentStep() const { return currentStep_; }
    // True while queued steps run without the players' position timer.
    bool IsPositionTimerOff() const { return positionTimerOff_; }

    // Login (student side) and monitoring.
    void Login();
    void OnLoginResult(std::uint32_t result);
    void OnMonitorSelect(std::uint32_t address);

    // Senders. Each does nothing when its guard fails (see the source).
    void SendLoginInvite();
    void SendLoginReply(std::uint32_t address, std::uint32_t result, const classroom::RosterEntry& entry);
    void SendLogout();
    void SendMonitorSelect(std::uint32_t address);
    void SendLateJoin(std::uint32_t address, const classroom::RecordFormat* master,
                      const classroom::RecordFormat* slave, const classroom::WavePlayStateBytes& playState,
                      const classroom::RosterEntry& entry);
    void SendChat(const classroom::ChatBlock& block);
    void SendNotice(const classroom::NoticeBlock& block);
    void SendStudentCommand(classroom::CommandWord word);
    void SendCommandTo(std::span<const std::uint32_t> addresses, classroom::CommandWord word);
    void SendCommandArg(classroom::CommandWord word, std::uint32_t value);
    void SendTeachMode();
    void SendClassState();
    void SendVolume(std::uint32_t code, std::uint32_t value);
    void SendVolumeBlock(std::uint32_t code, std::span<const std::uint8_t> bytes);
    void SendPrepareFormats(const classroom::RecordFormat* master, const classroom::RecordFormat* slave);
    void SendStepRecord(const StepRecord& record);
    void SendStepList(std::span<const std::int32_t> codes);
    void SendMarkList(std::span<const float> marks);
    void SendMediaInfo(const classroom::WavePlayStateBytes& playState, std::uint8_t flag);
    // envelope: the envelope bytes (after the envelope block's 528-byte header).
    void SendWaveData(std::span<const std::uint8_t> envelope, std::uint32_t offset, std::uint32_t length);
    void SendTextItem(const classroom::TextItem& item);
    void SendItemList(std::uint32_t kind, std::span<const float> times);
    void SendExamBlock(const classroom::ExamState& state);
    void SendExamAnswer(const classroom::ExamAnswer& sheet);
    void SendReclaimRequest(const classroom::CollectionBlock& block);
    void SendReclaimInfo(std::uint32_t value, const classroom::CollectionBlock& block);
    void SendReclaimCommand(std::uint32_t value);
    // StudentOpenDir, StudentSaveDir, TempDir, FTPDir, CollectDir.
    void SendDirectories(const std::array<WString, 5>& paths);
    void SendCmd10019(const classroom::LanguageBlock& block);
    void SendChangeLanguage(std::uint32_t value);
    void SendWfmName(WStringView name);
    void SendWindowPos(std::int32_t x, std::int32_t y);
    void SendOpenMedia(WStringView path);
    void SendSoundOptions(const classroom::SoundOptionBlock& block);
    void SendLoginState(std::uint32_t address, const classroom::RosterEntry& entry);

    // Command 10021 at a student: removes the ".wfm" cache of the named media
    // from the station's own folders only (the folders of the current master
    // and slave media, the working folder and the temporary folder). Returns
    // the number of files removed.
    int DeleteWaveformCache(WStringView mediaName) const;
    std::vector<std::string> WaveformCacheFolders() const;

    // Exercise methods and steps.
    void BuildMethodCatalogue();
    const std::vector<std::int32_t>& MethodCodes(int method) const;
    const std::vector<WString>& MethodNames() const { return methodNames_; }
    void BuildStepList(std::span<const std::int32_t> codes);
    const std::vector<std::int32_t>& RunningCodes() const { return runningCodes_; }
    const std::vector<WString>& StepNames() const { return stepNames_; }
    int StepIndex() const { return stepIndex_; }
    void SetPlayRanges(std::vector<PlayRange> ranges);
    const std::vector<PlayRange>& PlayRanges() const { return ranges_; }
    int RangeIndex() const { return rangeIndex_; }
    void SetItemBase(int base) { itemBase_ = base; }
    int StartSteps();
    int NextStep();
    int NextItem();
    bool IsStepQueueEmpty() const { return queue_.empty(); }
    std::size_t QueuedSteps() const { return queue_.size(); }
    void FreeSteps();
    static std::unique_ptr<StepRecord> NewStepRecord();
    void QueueStepRecord(std::unique_ptr<StepRecord> record);
    std::unique_ptr<StepRecord> PopStepRecord();
    static void DeleteStepRecord(std::unique_ptr<StepRecord> record) { record.reset(); }
    double GetDefaultRate() const { return 1.0; }

    // The sockets (the controller's file transfer and tests).
    CClassSocket& Socket(LessonSocket which) { return sockets_[static_cast<std::size_t>(which)]; }
    const CClassSocket& Socket(LessonSocket which) const { return sockets_[static_cast<std::size_t>(which)]; }

private:
    bool Teacher() const { return role_ == Role::Teacher && teacherFlag_; }
    bool InClass() const { return classState_ == ClassState::InClass; }
    bool HasMode() const { return teachMode_ != TeachMode::None; }
    std::string Group(const char* prefix) const;
    std::string IniFile() const;
    void SendOn(LessonSocket which, const classroom::OutPacket& packet);
    void OpenLessonSockets(std::uint16_t sendPort, std::uint16_t receivePort, bool copyBuffers);
    void CloseLessonSockets();
    void SpreadWait() const;
    void QueueRecordsOf(std::int32_t code);

    HWND parent_ = 0;
    HWND owner_ = 0;
    int classroom_ = 5;
    std::uint32_t ownAddress_ = 0;
    std::uint32_t monitored_ = 0;
    WString computerName_;
    WString displayName_;
    Role role_ = Role::Teacher;
    ClassState classState_ = ClassState::AfterClass;
    TeachMode teachMode_ = TeachMode::None;
    StationState stationState_ = StationState::NotPrepared;
    StepRecord currentStep_;
    WString masterFile_;
    WString slaveFile_;
    WString captureFile_;
    std::array<CClassSocket, 4> sockets_;
    bool loggedIn_ = false;
    bool selected_ = false;
    bool noReencode_ = false;
    bool teacherFlag_ = false;
    bool explain_ = false;
    bool closing_ = false;
    bool positionTimerOff_ = false;
    double playRate_ = 1.0;
    LessonSettings settings_;
    LessonDirectories dirs_;
    int captureCounterSwitch_ = 1;
    int captureCounter_ = 0;
    std::string workingFolder_;
    Translator translate_;
    classroom::DirectHandler directHandler_;
    std::function<bool()> videoCaptureProbe_;

    // Exercise sequencing.
    std::array<ExerciseMethod, kMethodCount> methods_;
    std::vector<WString> methodNames_;
    std::vector<std::int32_t> runningCodes_;
    std::vector<WString> stepNames_;
    int stepIndex_ = -1;
    std::deque<std::unique_ptr<StepRecord>> queue_;
    std::vector<PlayRange> ranges_;
    int rangeIndex_ = 0;
    int itemBase_ = 0;
};
