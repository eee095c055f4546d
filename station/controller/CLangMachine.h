// The classroom controller: a hidden message target that owns every working
// part of the station (class-room channel, skinned panel, media windows,
// seat layout, editors, status panel) and receives all of its events: skin
// commands (WM_SKIN_NOTIFY), class-room packets (WM_LM_PACKET), step records
// (WM_LM_STEP), timers (WM_TIMER) and the media windows' notifications.
//
// How the main dialog uses it
// ---------------------------
//   class CStationDlg : public CSkinWindow, public IStationHost { ...
//       CSeatLayoutDlg m_SeatProbe;  // optional: the dialog's own, never shown
//       CLangMachine m_LangMachine{this, DefaultStationServices()};
//   };
//   OnInitDialog: m_LangMachine.Create(Role::Teacher, this, N);
//                 m_LangMachine.StartDirectoryTimer(); ... (timers 14, 15, 17, 19)
//   WM_DESTROY:   m_LangMachine.Teardown();   (asks, closes, destroys; idempotent)
//   WM_ENDSESSION: if (m_LangMachine.OnEndSession(wParam != 0)) end the dialog;
//   WM_STATION_OPENPATH: m_LangMachine.OpenMedia(path);
//   Chat: the controller calls IStationHost::AppendChatMessage with the
//         roster name already in place (its own seat layout holds public.ini).
//   Non-client clicks: only while !m_LangMachine.IsFullScreenVideo().
//
// The skin panel sends WM_SKIN_NOTIFY to the controller (Create gives the
// panel the controller's handle). Every message id lives in
// station/services/StationMessages.h (WM_STATION_QUIT among them).
//
// Quit: the skin command "Quit" (OnQuit) takes the close mutex
// "BRACKWEN_MERIDALE_CLOSEMUTEX_ONCE", stops, saves, sets the closing flag,
// asks "Close students at once?" once per process when students are online,
// and sends the students' packets. The rest (Close, then
// IStationHost::OnStationQuit in place of WM_STATION_QUIT) runs from a
// message the controller posts to itself, after the skin-notify handler has
// returned, so the host may end the dialog there. Teardown (the dialog's
// WM_DESTROY) runs the same path synchronously if it has not run, then
// Destroy. Every step runs at most once; OnStationQuit is called once.
//
// Settings read: see ControllerSettings.h (dll.ini [Setting]/[Audio], skin
// [Parameter] VideoWindowSize), dll.ini [Setting] OpenMedia, Skin,
// [Setting] skin (written by ChangeSkin); the class-room channel reads its own.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"
#include "station/controller/AnswerCollection.h"
#include "station/controller/ControllerSettings.h"
#include "station/controller/ReclaimWait.h"
#include "station/lesson/CLessonCtrl.h"
#include "station/outside/CTalkCommands.h"
#include "station/outside/CTalkEngine.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ControlPackets.h"
#include "station/protocol/ExamRecords.h"
#include "station/protocol/RecordFormat.h"
#include "station/protocol/RosterEntry.h"
#include "station/services/StationMessages.h"
#include "station/services/StationServices.h"
#include "tools/seatlayout/CSeatLayoutDlg.h"
#include "tools/seatlayout/CSeatLayoutWnd.h"

class CSkin;
class CSkinPanel;
class CSkinWindow;
class CWorkStateLed;
namespace ipc { class NamedMutex; }

// What the controller needs of the main dialog and the program around it.
// The dialog implements it (the app's side: outside libraries, hosting
// contract, chat edits). All calls come on the main thread.
class IStationHost {
public:
    virtual ~IStationHost() = default;

    // ---- construction of the controller (fatal failures end the process
    // with exit code -1 after their message box, as the host decides)
    // Mirror driver: load "Pelrigo.so", UnloadDriver, free it (100-ms
    // pauses), then wait settleMs (MirrorSleep, 500..4000) for the display.
    virtual void UnloadMirrorDriver(int settleMs) = 0;
    // Keyboard hook: load "Wardhelm.so" from the program folder and keep it.
    virtual void LoadHookLibrary() = 0;

    // ---- the end of an orderly quit, called exactly once, in place of
    // WM_STATION_QUIT (the dialog's OnQuit): running flag off, MyWnd emptied,
    // ParentMsg posted, mirror driver loaded again once per process
    // (LoadDriver), hook library freed, and the dialog ended. It may end the
    // dialog's modal run, but must not delete the controller synchronously.
    virtual void OnStationQuit() = 0;

    // ---- chat and texts of the main dialog
    // A chat line received from another station, its sender's computer
    // name already replaced by the roster name (ChatLineWithRosterName).
    virtual void AppendChatMessage(WStringView line) = 0;
    // Empties the synchronised-text line.
    virtual void ClearSyncText() {}

    // ---- window
    virtual void MinimizeMainWindow() {}
    virtual void BringMainWindowToFront() {}
    // Opens a help file with the desktop's viewer; false when it cannot.
    virtual bool OpenHelpFile(const std::string& /*path*/) { return false; }
    // Posts a registered message to the companion programs (HWND_BROADCAST).
    virtual void BroadcastMessage(UINT /*msg*/, WPARAM /*w*/, LPARAM /*l*/) {}
    // Student side: switches skin and language (command 10019).
    virtual void ReloadSkin(WStringView /*name*/) {}
    // Student side: moves the main window (command 10022).
    virtual void MoveMainWindow(int /*x*/, int /*y*/) {}
    // Student side: empties the play-rate label (command 10014).
    virtual void ClearPlayRateLabel() {}
};

class CLangMachine : public win::MessageTarget, public IScoreHost {
public:
    // Timer ids (see OnTimer).
    enum TimerId : UINT_PTR {
        kTimerInvite = 1, kTimerExamClock = 2, kTimerExamStep = 3, kTimerCollect = 4, kTimerWaveResend = 5,
        kTimerEnableLive = 6, kTimerDigitEntry = 7, kTimerOnlineCheck = 8, kTimerReclaimCount = 11,
        kTimerReclaimTimeout = 13, kTimerOpenMedia = 14, kTimerLanguageSync = 15, kTimerEnableRecord = 16,
        kTimerSoundOptions = 17, kTimerEnableInClass = 18, kTimerDirectories = 19,
    };
    static constexpr UINT kInvitePeriodMs = 200;
    static constexpr UINT kOnlineCheckPeriodMs = 2000;
    static constexpr UINT kWaveResendPeriodMs = 2000;
    static constexpr const char* kCloseMutexName = "BRACKWEN_MERIDALE_CLOSEMUTEX_ONCE";

    // Construction: settings read and clamped, folders checked, the host
    // unloads the mirror driver and loads the hook, then MirrorSleep ms.
    // host may be null (no outside libraries, no dialog callbacks).
    // seatLayout: the controller's seat layout (made here when null); its
    // roster probe runs in the constructor.
    explicit CLangMachine(IStationHost* host, StationServices services = DefaultStationServices(),
                          std::unique_ptr<CSeatLayoutDlg> seatLayout = nullptr);
    ~CLangMachine() override;

    // Creation (once): the skin panel on mainDialog, the class-room channel
    // on classroom N, media windows, status panel, layout; the teacher starts
    // the class and its invitations (timer 1); a student logs in.
    // mainDialog may be null (no panel, no status panel: tests).
    BOOL Create(Role role, CSkinWindow* mainDialog, int classroom);

    // ---- life
    void OnQuit();        // skin command Quit
    void Teardown();      // the main dialog's WM_DESTROY
    // The session of the desktop ends (ending true) or an end was only asked
    // about (false: nothing happens). True when the dialog should end.
    bool OnEndSession(bool ending);
    void Close();         // timers, players, state 100, media windows, files; repeatable
    void Destroy();       // closes the class-room channel; repeatable
    void Reset();
    void ChangeSkin(WStringView name);
    void LoadLayout();
    void SaveSettings();
    void OpenMedia(WStringView path);
    void OnHelp();
    void OnMini();
    void OnListStudents();
    bool IsFullScreenVideo() const;
    void SyncPlayerState(bool apply);
    void SyncSlaveMarks();
    void ShowNotice(WStringView title, WStringView text);
    void HideNotice();
    // Stop command as far as the controller's own parts go: both players
    // stop and release their graphs, queued steps are dropped.
    void OnStop();

    // ---- timers
    void OnTimer(UINT_PTR id);
    void StartOpenMediaTimer();      // 14, 1500 ms
    void StartLanguageSyncTimer();   // 15, 500 ms
    void StartSoundOptionTimer();    // 17, 1000 ms
    void StartDirectoryTimer();      // 19, 1000 ms
    void StartWaveResendTimer();     // 5, 2000 ms, six sends
    void StartDigitEntryTimer();     // 7, BookmarkDelayTime

    // ---- collection of answers (timer 4) and reclaim wait (timers 11, 13)
    // Asks the online students that have not delivered, one per 100-ms tick,
    // in the order of the list when it starts; the event is signalled four
    // ticks after the last one.
    void StartCollection();
    const Event& CollectionFinished() const { return collection_.Finished(); }
    bool IsCollecting() const { return collection_.IsRunning(); }
    // Starts a reclaim wait: timers 11 (100 ms) and 13 (ReclaimWaitTime).
    void BeginReclaimWait();
    // Waits (dispatching messages) until every student replied or time ran out.
    void WaitReclaimReplies();
    bool IsReclaimWaiting() const { return reclaimWait_.IsWaiting(); }
    // True once the running reclaim wait may end (all replied or time-out).
    bool IsReclaimWaitOver() const { return reclaimWait_.IsOver(); }
    // One student's reply (command 10010).
    void OnReclaimAnswer(std::uint32_t address, const classroom::CollectionBlock& block);
    const std::vector<classroom::CollectionAnswer>& ReclaimAnswers() const { return reclaimWait_.Answers(); }

    // ---- packets and messages
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnPacket(const classroom::ClassPacket& packet);
    // Direct deliveries (type 11) on the receive thread of the login socket.
    // The packet dispatcher takes types 0 to 10 only, so these have no
    // effect at the controller; nothing here touches its state.
    void OnAudioFrame(const classroom::ClassPacket& packet);
    void OnStep(StepRecord& record);
    void OnStepPacket(StepRecord record);
    void OnNextItem(int item);
    void OnPlayEnd(int player);
    void OnGraphEvent(int player);
    void OnPlayTick();
    void OnWaveClick();
    void OnWaveSelChange();
    void OnSeatLayoutMsg(int flag, std::uint32_t id);
    void OnFileTransferDlg(int mode);
    void OnSkinNotify(WPARAM event, WStringView name);

    // ---- for the main dialog
    // A received chat line "sender: text" with the sender's computer name
    // replaced by its roster name (case-insensitive); unchanged otherwise.
    WString ChatLineWithRosterName(WStringView line) const;

    // ---- state
    Role GetRole() const { return role_; }
    bool IsCreated() const { return created_; }
    // False when Create could not open every class-room socket.
    bool ChannelOpen() const { return channelOpen_; }
    bool IsClosing() const { return lesson_.IsClosing(); }
    bool IsQuitFinished() const { return quitFinished_; }
    CLessonCtrl& LessonCtrl() { return lesson_; }
    const CLessonCtrl& LessonCtrl() const { return lesson_; }
    CSeatLayoutDlg& SeatLayout() { return *seatLayout_; }
    const CSeatLayoutDlg& SeatLayout() const { return *seatLayout_; }
    // The seat layout's panel (teacher, after Create; null otherwise).
    CSeatLayoutWnd* SeatWindow() { return seatWindow_.get(); }
    CSkinPanel* SkinPanel() const { return panel_.get(); }
    CWorkStateLed* StatusPanel() const { return status_.get(); }
    CSkin* Skin() const { return skin_; }
    const ControllerSettings& Settings() const { return settings_; }
    ControllerSettings& Settings() { return settings_; }
    IMediaWindow* Master() const { return services_.master.get(); }
    // The score window's calls (see CLangMachineScoreHost.cpp).
    int CurrentExamKind() const override;
    bool HasSelectionRange() override;
    void SwitchOffExamOne() override;
    void SendScoreCommand(classroom::CommandWord word) override;
    void FocusMainWindow() override;
    IMediaWindow* Slave() const { return services_.slave.get(); }
    // The lesson's item lists (synchronised texts, questions); null when absent.
    ITextEditor* SyncTextEditor() const { return services_.syncText.get(); }
    ITextEditor* QuestionEditor() const { return services_.question.get(); }
    int Classroom() const { return classroom_; }
    int ChatExamMode() const { return chatExamMode_; }
    bool DigitEntry() const { return digitEntry_; }
    void SetDigitEntry(bool on) { digitEntry_ = on; }
    // Timer 8 re-invites and prunes only while set; cleared while a reclaim
    // or a file delivery runs.
    bool RosterCheck() const { return rosterCheck_; }
    void SetRosterCheck(bool on) { rosterCheck_ = on; }
    const std::string& WorkingFolder() const { return workingFolder_; }
    const WString& MasterTrackPath() const { return masterTrack_; }
    const WString& SlaveTrackPath() const { return slaveTrack_; }
    const WString& VideoTrackPath() const { return videoTrack_; }
    void SetVideoTrackPath(WStringView path) { videoTrack_ = WString(path); }
    // Name and extension of the media last handed to OpenMedia.
    const WString& CurrentMediaName() const { return currentMediaName_; }

private:
    // Tests read (and set) the state no caller needs through this.
    friend class CLangMachineTestProbe;

    // Creation and quit pieces.
    void CheckDirectories();
    void ApplyChatExamMode();
    void ApplyVolumes();
    bool BeginQuit();          // steps 1 to 3 of the quit; false when one runs
    void FinishQuit();         // Close, then the host's end of quit
    void AskAndStopStudents();
    void ReleaseCloseMutex();
    void DeleteWorkingFiles();

    // Timers.
    void OnInviteTick();
    void OnOnlineCheckTick();
    void OnWaveResendTick();
    void OnCollectTick();
    void OnExamClockTick();
    void OnExamStepTick();
    void StopExamClock();
    void OnLanguageSyncTick();
    void SendDirectorySettings();

    // Packets.
    void OnControlPacket(const classroom::ClassPacket& packet, std::span<const std::uint8_t> args,
                         std::uint32_t command);
    void OnStudentLogin(std::uint32_t address, std::uint8_t loggedIn, const WString& computerName);
    void OnStudentLogout(std::uint32_t address);
    void OnLateJoin(const classroom::LateJoin& record);
    void OnMonitorPacket(std::uint32_t address);
    void OnTeacherCommand(std::uint32_t value, std::span<const std::uint8_t> args);
    bool OnTeachingWord(classroom::CommandWord word);
    bool OnPlayerWord(classroom::CommandWord word);
    bool OnPanelWord(classroom::CommandWord word);
    bool OnCollectionWord(classroom::CommandWord word, std::span<const std::uint8_t> args);
    bool OnSettingsWord(classroom::CommandWord word, std::span<const std::uint8_t> args);
    bool OnTalkWord(classroom::CommandWord word, std::span<const std::uint8_t> args);
    void OnVolumePacket(std::uint32_t code, std::span<const std::uint8_t> args);
    void OnMediaPacket(std::span<const std::uint8_t> body);
    void OnFormatsPacket(std::span<const std::uint8_t> body);
    void OnItemPacket(std::uint32_t sender, std::span<const std::uint8_t> body);
    void ApplyLoginState(const classroom::LoginState& state);
    void StartStudentRecording(const classroom::RecordFormat& master, const classroom::RecordFormat& slave);
    void ApplyClassState(ClassState state);
    void StepWait(bool progress);
    void ShowStepNames();
    void StudentStop();
    void EndStep(int player);
    void ApplyVolumeFromStudentPacket(WStringView slider, IMediaPlayer* player, int percent);

    // Panel helpers (silent when there is no panel).
    void Enable(WStringView name, bool on);
    void Switch(WStringView name, bool on);
    void ShowSwitch(WStringView name, bool on);
    bool IsOn(WStringView name) const;
    std::string DllIni() const;

    IStationHost* host_;
    StationServices services_;
    CLessonCtrl lesson_;
    // The talk engine and the repeat filter of the talk commands.
    CTalkEngine m_pAudio;
    CTalkCommands talkCommands_{m_pAudio};
    std::unique_ptr<CSkinPanel> panel_;
    std::unique_ptr<CSeatLayoutDlg> seatLayout_;
    std::unique_ptr<CSeatLayoutWnd> seatWindow_;  // teacher: the sliding panel (before seatLayout_ dies)
    std::unique_ptr<CWorkStateLed> status_;
    std::unique_ptr<INoticeDialog> notice_;
    std::unique_ptr<ipc::NamedMutex> closeMutex_;

    CSkinWindow* dialog_ = nullptr;
    CSkin* skin_ = nullptr;
    Role role_ = Role::Teacher;
    int classroom_ = 5;
    bool created_ = false;
    bool channelOpen_ = false;
    bool closed_ = false;
    bool destroyed_ = false;
    bool quitStarted_ = false;
    bool quitFinished_ = false;
    int chatExamMode_ = 1;
    bool digitEntry_ = true;
    bool rosterCheck_ = true;
    int inviteCounter_ = 0;
    UINT_PTR inviteTimer_ = 0;
    int waveResendCounter_ = 0;
    ControllerSettings settings_;
    std::string workingFolder_;
    WString masterTrack_;
    WString slaveTrack_;
    WString videoTrack_;
    WString currentMediaName_;
    classroom::RecordFormat masterFormat_;
    classroom::RecordFormat slaveFormat_;
    classroom::ExamState examState_;
    StepRecord currentStep_;

    // Student side.
    bool lateJoinDone_ = false;
    bool waitingForFormats_ = false;
    bool deferredCast_ = false;
    StepRecord deferredStep_;

    // Collection (timer 4): the students' ids when it started.
    CAnswerCollection collection_;
    // Reclaim (timers 11, 13).
    CReclaimWait reclaimWait_;
    int reclaimPhase_ = 102;  // student: the collection phase of command 10011
    // Exam clock (timer 2) and step (timer 3).
    int examCountdown_ = 0;
    UINT_PTR examClockTimer_ = 0;
    UINT_PTR examStepTimer_ = 0;
};
