// The controller's construction, creation, settings and shutdown.
#include "station/controller/CLangMachine.h"

#include <chrono>
#include <thread>

#include "platform/base/DebugLog.h"
#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "platform/ipc/NamedMutex.h"
#include "station/common/PathUtils.h"
#include "station/controller/MediaFlags.h"
#include "station/controller/PlayStateFields.h"
#include "station/protocol/MediaPackets.h"
#include "station/common/Translation.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinWindow.h"
#include "ui/status/WorkStateLed.h"
#include "ui/skin/SkinCommands.h"

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

constexpr const char16_t* kDefaultTempDir = u"c:\\temp\\voxlore";
constexpr const char16_t* kDefaultFtpDir = u"c:\\temp\\voxloreftp";
constexpr const char16_t* kDefaultCollectDir = u"c:\\temp\\voxloreCollect";

}  // namespace

CLangMachine::CLangMachine(IStationHost* host, StationServices services, std::unique_ptr<CSeatLayoutDlg> seatLayout)
    : host_(host), services_(std::move(services)), panel_(std::make_unique<CSkinPanel>()) {
    // When the caller supplies no seat layout, one is made with the translated "ALL" title. Either
    // way its roster probe runs before anything else reads it.
    seatLayout_ = seatLayout ? std::move(seatLayout) : std::make_unique<CSeatLayoutDlg>(GetLangString(u"ALL"));
    seatLayout_->ProbeRoster();
    status_ = std::make_unique<CWorkStateLed>();

    // Runs before the settings are read and before Create, which needs workingFolder_ to clear old
    // files and build the track paths.
    CheckDirectories();
    masterTrack_.clear();
    slaveTrack_.clear();
    videoTrack_.clear();

    settings_.ReadConstruction(DllIni());
    SetSilentPointSwitch(settings_.silentPoint != 0);
    // With a null host the mirror driver and hook library are left alone. Everything else in the
    // constructor still runs.
    if (host_ != nullptr) {
        host_->UnloadMirrorDriver(settings_.mirrorSleep);
        host_->LoadHookLibrary();
    }
}

CLangMachine::~CLangMachine() {
    // No message may reach a controller that is half destroyed.
    win::MessageTarget::Close();
    // The media windows' timers read the class-room channel: they end first.
    services_.master.reset();
    services_.slave.reset();
    HideNotice();
    ReleaseCloseMutex();
    // The class-room channel closes last, after the media windows that read it are gone and the
    // notice and close mutex are released.
    lesson_.Close();
}

std::string CLangMachine::DllIni() const { return ProgramFolder() + "dll.ini"; }

// The station's folders (temporary, working and collection), corrected,
// written back and created.
void CLangMachine::CheckDirectories() {
    const std::string ini = DllIni();
    // Goes into the temp and FTP paths as a subfolder. Example: TempDir "d:\tmp" with name
    // "default" creates d:\tmp\default\voxlore, but only "d:\tmp" is written back.
    const WString name = ini::ReadString(ini, u"ProtectDir", u"DefaultDirName", u"default", 260);

    WString temp = ini::ReadString(ini, u"Setting", u"TempDir", kDefaultTempDir, 520);
    if (!temp.empty()) {
        NormalizeDirectory(temp);
        ini::WriteString(ini, u"Setting", u"TempDir", temp);
        CreateDirectories(temp + u"\\" + name + u"\\voxlore");
    } else {
        ini::WriteString(ini, u"Setting", u"TempDir", kDefaultTempDir);
        CreateDirectories(kDefaultTempDir);
    }

    WString ftp = ini::ReadString(ini, u"Setting", u"FTPDir", kDefaultFtpDir, 520);
    WString working;
    if (!ftp.empty()) {
        NormalizeDirectory(ftp);
        ini::WriteString(ini, u"Setting", u"FTPDir", ftp);
        working = ftp + u"\\" + name + u"\\voxloreftp";
    } else {
        working = kDefaultFtpDir;
        ini::WriteString(ini, u"Setting", u"FTPDir", working);
    }
    CreateDirectories(working);
    // The working folder becomes a native path with trailing slashes stripped, so Create can add
    // exactly one "/". A lone "/" is kept because the loop stops at one character.
    workingFolder_ = ToNativePath(working);
    while (workingFolder_.size() > 1 && workingFolder_.back() == '/') workingFolder_.pop_back();

    WString collect = ini::ReadString(ini, u"Setting", u"CollectDir", kDefaultCollectDir, 260);
    // An empty CollectDir falls back to the default. The normalised value is written back on every
    // start, after the folder is created.
    if (collect.empty()) collect = kDefaultCollectDir;
    NormalizeDirectory(collect);
    CreateDirectories(collect);
    ini::WriteString(ini, u"Setting", u"CollectDir", collect);
}

BOOL CLangMachine::Create(Role role, CSkinWindow* mainDialog, int classroom) {
    dialog_ = mainDialog;
    role_ = role;
    classroom_ = classroom;
    chatExamMode_ = 1;
    // Without a dialog the channel gets a zero owner handle, and the panel and status panel are
    // skipped.
    const HWND dialogHwnd = mainDialog != nullptr ? mainDialog->Hwnd() : 0;

    if (mainDialog != nullptr) {
        // The panel is given the controller's handle, so its WM_SKIN_NOTIFY messages reach this
        // object and not the dialog.
        panel_->Init(role == Role::Student, mainDialog, Hwnd());
        skin_ = &panel_->Skin();
    }
    if (services_.captureDevices != nullptr) {
        ICaptureDevices* capture = services_.captureDevices;
        lesson_.SetVideoCaptureProbe([capture] { return capture->HasVideoCapture(); });
    }
    lesson_.SetDirectHandler([this](const classroom::ClassPacket& packet) { OnAudioFrame(packet); });
    // The result of Init is kept but creation goes on anyway. ChannelOpen tells callers whether
    // every socket opened.
    channelOpen_ = lesson_.Init(role, dialogHwnd, Hwnd(), classroom);

    if (Master() != nullptr) Master()->Init(role, kMasterPlayerId, mainDialog, this, classroom, skin_);
    if (Slave() != nullptr) Slave()->Init(role, kSlavePlayerId, mainDialog, this, classroom, skin_);
    if (mainDialog != nullptr && skin_ != nullptr) {
        status_->Create(static_cast<int>(role), mainDialog, this, classroom, skin_);
    }
    if (services_.score != nullptr) services_.score->CreateModeless(role, mainDialog, this);

    // LoadLayout needs the panel's ini path, so it waits until the panel and players are
    // initialised.
    LoadLayout();
    ApplyChatExamMode();

    if (role == Role::Teacher && Slave() != nullptr) Slave()->SetAudioFormat(settings_.nAudioFormat);
    const CRect& v = settings_.videoRect;
    for (IMediaWindow* player : {Master(), Slave()}) {
        if (player != nullptr) player->SetVideoRect(v.left, v.top, v.Width(), v.Height());
    }

    // Files left from an earlier run are removed before the new track paths are set in the same
    // folder.
    DeleteWorkingFiles();
    lesson_.SetWorkingFolder(workingFolder_);
    // workingFolder_ has no trailing slash, so one is added. Example: "/tmp/default/voxloreftp"
    // gives "/tmp/default/voxloreftp/TeacherTrack.wav".
    const WString folder = FromUtf8(workingFolder_) + u"/";
    masterTrack_ = folder + u"TeacherTrack.wav";
    slaveTrack_ = folder + u"StudentTrack.wav";
    videoTrack_ = folder + u"TeacherTrack.avi";
    lesson_.SetMasterFile(masterTrack_);
    lesson_.SetSlaveFile(slaveTrack_);
    lesson_.SetCaptureFile(videoTrack_);
    if (Master() != nullptr) Master()->SetTrackPath(masterTrack_);
    if (Slave() != nullptr) Slave()->SetTrackPath(slaveTrack_);

    if (role == Role::Teacher) {
        if (mainDialog != nullptr) {
            const QRect g = mainDialog->geometry();
            // Geometry comes as x, y, width, height and is turned into left, top, right, bottom.
            // Example: x 10 and width 800 give left 10 and right 810.
            seatLayout_->SetSlideRect(CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height()));
        }
        seatLayout_->SetOwner(dialogHwnd);
        seatLayout_->SetNotifyWnd(Hwnd());
        // The sliding panel is built only after the layout's rect, owner and notify window are
        // set, because it wraps that layout.
        seatWindow_ = std::make_unique<CSeatLayoutWnd>(*seatLayout_);
        seatWindow_->Create(mainDialog);

        panel_->m_bInClass = TRUE;
        Switch(skin::name::InClass, true);
        lesson_.SetClassState(ClassState::InClass);
        // One invitation goes out at once. Timer 1 repeats it every 200 ms from counter zero.
        lesson_.SendLoginInvite();
        inviteCounter_ = 0;
        inviteTimer_ = win::SetTimer(Hwnd(), kTimerInvite, kInvitePeriodMs);
    } else {
        if (skin_ != nullptr) {
            // Students lose the roster and full-screen buttons because those are teacher controls.
            panel_->RemoveControl(skin::name::ListStudents);
            panel_->RemoveControl(skin::name::ClientFullScreen);
        }
        lesson_.Login();
    }
    // created_ is set and TRUE returned even when the channel did not open.
    created_ = true;
    return TRUE;
}

// The exam and chat switches by the chat/exam mode.
void CLangMachine::ApplyChatExamMode() {
    // Mode 2 shows exam only and mode 3 chat only. Any other value, including the 1 that Create
    // sets, turns both switches on.
    switch (chatExamMode_) {
    case 2:
        Switch(skin::name::ExamSwitch, true);
        Switch(skin::name::ChatSwitch, false);
        break;
    case 3:
        Switch(skin::name::ExamSwitch, false);
        Switch(skin::name::ChatSwitch, true);
        break;
    default:
        Switch(skin::name::ExamSwitch, true);
        Switch(skin::name::ChatSwitch, true);
        break;
    }
}

void CLangMachine::LoadLayout() {
    // With no skin the layout is read from dll.ini alone, using an empty skin ini path.
    settings_.ReadLayout(DllIni(), skin_ != nullptr ? panel_->IniPath() : std::string());
    if (skin_ != nullptr) {
        for (auto [name, percent] : {std::pair{skin::name::VolumeMaster, settings_.volumeMaster},
                                     std::pair{skin::name::VolumeSlave, settings_.volumeSlave}}) {
            int track = skin_->GetSliderMax(name);
            // A slider without a usable maximum is treated as 80 wide. Example: maximum 80 and a
            // saved 50 percent put the thumb at 40.
            if (track <= 0) track = 80;
            skin_->SetSliderPos(name, track * percent / 100, FALSE);
        }
        // The saved percentages are worked out again from the slider positions just set, so
        // integer rounding can lower them slightly.
        ApplyVolumes();
    }
    for (IMediaWindow* player : {Master(), Slave()}) {
        // Buffer settings reach both players even without a skin.
        if (player != nullptr) player->SetAudioBuffers(settings_.cntAudioBuffer, settings_.nAudioFormat, settings_.msAudioBuffer);
    }
    if (skin_ != nullptr && status_->HasWindow()) status_->LoadLayout(FromUtf8(panel_->IniPath()));
}

// The volume sliders as their commands apply them.
void CLangMachine::ApplyVolumes() {
    if (skin_ == nullptr) return;
    struct Slider {
        const char16_t* name;
        IMediaWindow* player;
        int* percent;
        std::uint32_t code;
    };
    for (const Slider& s : {Slider{skin::name::VolumeMaster, Master(), &settings_.volumeMaster, classroom::kCodeVolumeMaster},
                            Slider{skin::name::VolumeSlave, Slave(), &settings_.volumeSlave, classroom::kCodeVolumeSlave}}) {
        if (skin_->Find(s.name) == nullptr) continue;
        // Negative positions or maximums count as zero, and a zero maximum means silence.
        const double pos = std::max(skin_->GetSliderPos(s.name), 0);
        const double track = std::max(skin_->GetSliderMax(s.name), 0);
        const double x = track > 0 ? pos / track : 0.0;
        *s.percent = static_cast<int>(x * 100);
        // Example: position 40 of 80 gives x 0.5, 50 percent and attenuation -2000. Position 0
        // gives -9999, and a full slider gives 0.
        const int attenuation = x == 0.0 ? -9999 : static_cast<int>(-(1.0 - x) * 4000);
        if (s.player != nullptr) s.player->SetVolume(attenuation);
        // Students get the percentage only from a teacher with both student-volume settings
        // non-zero.
        if (role_ == Role::Teacher && settings_.sliderStudentVolume != 0 && settings_.controlStudentVolume != 0)
            lesson_.SendVolume(s.code, static_cast<std::uint32_t>(*s.percent));
    }
}

void CLangMachine::ChangeSkin(WStringView name) {
    // The new name is stored before the panel reloads and the layout is read again.
    ini::WriteString(DllIni(), u"Setting", u"skin", name);
    if (skin_ != nullptr) {
        panel_->ChangeSkin();
        // Chat/exam mode 2 keeps the panel in its small shape, and every other mode in its large
        // one.
        panel_->SetWindowShape(chatExamMode_ == 2 ? CSkinPanel::kShapeMin : CSkinPanel::kShapeMax);
    }
    // The layout is read again so sliders, video rect and wave layout follow the new skin's ini.
    LoadLayout();
    const CRect& v = settings_.videoRect;
    for (IMediaWindow* player : {Master(), Slave()}) {
        if (player == nullptr) continue;
        player->SetVideoRect(v.left, v.top, v.Width(), v.Height());
        player->LoadWaveLayout();
    }
    if (status_->HasWindow()) status_->UpdateFromSkin();
}

void CLangMachine::SaveSettings() {
    const std::string ini = DllIni();
    ini::WriteInt(ini, u"Audio", u"VolumeMaster", settings_.volumeMaster);
    ini::WriteInt(ini, u"Audio", u"VolumeSlave", settings_.volumeSlave);
    // These keys get fixed values on every save whatever they held. Only a teacher resets
    // CombineTwoSound.
    ini::WriteString(ini, u"Setting", u"bRecliam", u"0");
    ini::WriteInt(ini, u"Setting", u"AutoOpenSlaveMedia", lesson_.Settings().autoOpenSlaveMedia);
    ini::WriteString(ini, u"Setting", u"bCurrentRecliam", u"5");
    ini::WriteString(ini, u"Setting", u"BranchCount", u"4");
    if (role_ == Role::Teacher) ini::WriteString(ini, u"Setting", u"CombineTwoSound", u"0");
}

// Opening material belongs to the material-teaching command; what is done
// here happens whether it opens or not.
void CLangMachine::OpenMedia(WStringView path) {
    // The pending OpenMedia entry is cleared first, so the same path is not opened again from
    // dll.ini.
    ini::WriteString(DllIni(), u"Setting", u"OpenMedia", u"");
    currentMediaName_ = GetFileNameWithExt(path);
    // A process-wide flag is set from the path before the open request goes out.
    g_bAudioOnlyMaterial = IsAudioOnlyMaterial(path);
    lesson_.SendOpenMedia(path);
}

void CLangMachine::OnHelp() {
    if (host_ != nullptr) host_->OpenHelpFile(ProgramFolder() + "Voxlore.chm");
}

void CLangMachine::OnMini() {
    if (host_ != nullptr) host_->MinimizeMainWindow();
}

void CLangMachine::OnListStudents() {
    if (role_ != Role::Teacher) return;
    seatLayout_->SetTitle(GetLangString(u"OnLine"));
    // The title is set again before each toggle, so it follows the current language.
    seatLayout_->ToggleSlide();
}

bool CLangMachine::IsFullScreenVideo() const {
    for (IMediaWindow* player : {Master(), Slave()}) {
        // A full-screen window counts only while it is playing.
        if (player != nullptr && player->PlayState() == kPlayStatePlaying && player->IsFullScreen()) return true;
    }
    return false;
}

void CLangMachine::SyncPlayerState(bool apply) {
    if (Master() == nullptr) return;
    classroom::WavePlayStateBytes state{};
    Master()->GetPlayInfo(state);
    // Only the teacher sends the master's state, together with the sync-text preview flag as 1 or
    // 0.
    if (role_ == Role::Teacher) lesson_.SendMediaInfo(state, lesson_.GetSyncTextPreview() ? 1 : 0);
    // With apply set, the slave takes the master's state.
    if (apply && Slave() != nullptr) Slave()->SetWaveState(state);
    if (status_->HasWindow()) {
        // The second sentence value is one more than the last mark.
        status_->SetInfoSentence(playstate::CurrentMark(state), playstate::LastMark(state) + 1);
        status_->SetInfoTime(playstate::CursorMs(state), playstate::LengthMs(state));
    }
}

void CLangMachine::SyncSlaveMarks() {
    if (lesson_.GetMode() != TeachMode::Live || Master() == nullptr || Slave() == nullptr) return;
    // Equal mark upper bounds mean the slave already matches, so nothing is reloaded.
    if (Master()->GetMarkUpperBound() == Slave()->GetMarkUpperBound()) return;
    // The slave reloads its own track before it takes the master's marks.
    Slave()->SetTrackPath(slaveTrack_);
    Slave()->SetMarks(Master()->GetMarks());
}

void CLangMachine::ShowNotice(WStringView title, WStringView text) {
    // Any earlier notice is hidden first. With no factory, or a factory that returns null, nothing
    // is shown.
    HideNotice();
    if (!services_.makeNotice) return;
    notice_ = services_.makeNotice();
    if (notice_ == nullptr) return;
    notice_->SetTitle(title);
    notice_->SetText(text);
    notice_->Show();
}

void CLangMachine::HideNotice() {
    if (notice_ == nullptr) return;
    notice_->Hide();
    notice_.reset();
}

void CLangMachine::OnStop() {
    for (IMediaWindow* player : {Master(), Slave()}) {
        if (player == nullptr) continue;
        player->StopPlay();
        player->ReleaseGraph();
    }
    lesson_.FreeSteps();
    // A deferred cast is dropped along with the queued steps.
    deferredCast_ = false;
}

void CLangMachine::Reset() {
    // The teacher tells the students to reset before its own state goes back to NotPrepared.
    if (role_ == Role::Teacher) lesson_.SendStudentCommand(classroom::CommandWord::Reset);
    lesson_.SetStationState(StationState::NotPrepared);
    DebugLog("controller", "Reset --- NotPrepared");
    for (IMediaWindow* player : {Master(), Slave()}) {
        if (player != nullptr) player->CloseMedia();
    }
    if (services_.syncText != nullptr) services_.syncText->ResetItems();
    if (services_.question != nullptr) services_.question->ResetItems();
    // A student waits for record formats again, and the stored formats are cleared below.
    if (role_ == Role::Student) waitingForFormats_ = true;
    if (status_->HasWindow()) {
        status_->SetOperateList(nullptr, 0);
        status_->SetOperateTitle(u"");
        status_->SetCurOperate(FALSE, u"", 0);
    }
    examState_ = {};
    masterFormat_ = {};
    slaveFormat_ = {};
}

// ---- shutdown

void CLangMachine::OnQuit() {
    // Nothing is posted when a quit already began or the close mutex was not newly created.
    if (!BeginQuit()) return;
    // Close and the host's end of quit run once the skin's handler has
    // returned: the host may end the dialog that holds this controller.
    win::PostMessage(Hwnd(), WM_LM_FINISHQUIT, 0, 0);
}

bool CLangMachine::BeginQuit() {
    if (quitStarted_) return false;
    auto mutex = std::make_unique<ipc::NamedMutex>();
    // The mutex must be newly created, with true passed to Create. If it is opened or fails, the
    // quit does not begin and quitStarted_ stays false, so a later call may try again.
    if (mutex->Create(kCloseMutexName, true) != ipc::MutexOpen::Created) return false;
    closeMutex_ = std::move(mutex);
    quitStarted_ = true;
    // Players stop and settings are saved before the closing flag is set and the students are
    // told.
    OnStop();
    SaveSettings();
    lesson_.SetClosing(true);
    AskAndStopStudents();
    return true;
}

void CLangMachine::AskAndStopStudents() {
    // The question is asked only by a teacher with at least one student in the seat layout.
    if (role_ != Role::Teacher || seatLayout_->GetStudentCount() < 1) return;
    const HWND owner = dialog_ != nullptr ? dialog_->Hwnd() : 0;
    const int answer = win::MessageBox(owner, GetLangString(u"Close students at once?"),
                                       GetLangString(u"Lexaria - Teacher"), win::MB_YESNO | win::MB_ICONQUESTION);
    if (answer == win::IDYES) {
        // Yes sends CloseStation three times, 20 ms apart.
        for (int i = 0; i < 3; ++i) {
            if (i > 0) Pause(20);
            lesson_.SendStudentCommand(classroom::CommandWord::CloseStation);
        }
    } else {
        // No clears the students' notice and sends the after-class state. It then repeats
        // enable-quit and enable-full-screen five times, 10 ms apart.
        lesson_.SendNotice(classroom::NoticeBlock{});
        lesson_.SetClassState(ClassState::AfterClass);
        lesson_.SendClassState();
        for (int i = 0; i < 5; ++i) {
            if (i > 0) Pause(10);
            lesson_.SendStudentCommand(classroom::CommandWord::EnableQuit);
            lesson_.SendStudentCommand(classroom::CommandWord::EnableFullScreen);
        }
    }
}

void CLangMachine::FinishQuit() {
    if (quitFinished_) return;
    // The flag is set before Close, so the host's OnStationQuit runs once even if Teardown comes
    // later.
    quitFinished_ = true;
    Close();
    if (host_ != nullptr) host_->OnStationQuit();
    // The close mutex is held until the host has finished its part of the quit.
    ReleaseCloseMutex();
}

void CLangMachine::Teardown() {
    if (!quitStarted_) {
        // When BeginQuit fails, FinishQuit and OnStationQuit are skipped, but Close and Destroy
        // below still run.
        if (BeginQuit()) FinishQuit();
    } else {
        FinishQuit();
    }
    Close();
    Destroy();
    ReleaseCloseMutex();
}

// Only a session that really ends logs out and closes; a query that may
// still be cancelled changes nothing.
bool CLangMachine::OnEndSession(bool ending) {
    if (!ending) return false;
    lesson_.SendLogout();
    lesson_.SetClosing(true);
    return true;
}

void CLangMachine::ReleaseCloseMutex() {
    // With no mutex held this does nothing, so every exit path can call it.
    if (closeMutex_ == nullptr) return;
    closeMutex_->Close();
    closeMutex_.reset();
}

void CLangMachine::DeleteWorkingFiles() {
    // An empty working folder, as before CheckDirectories has set one, deletes nothing.
    if (workingFolder_.empty()) return;
    DeleteFilesInDir(FromUtf8(workingFolder_), u"*.*", false);
}

void CLangMachine::Close() {
    // Every timer id is killed whether it was started or not, and the stored ids are then zeroed.
    for (UINT_PTR id : {kTimerOnlineCheck, kTimerInvite, kTimerExamClock, kTimerExamStep, kTimerCollect,
                        kTimerWaveResend, kTimerEnableLive, kTimerDigitEntry, kTimerReclaimCount,
                        kTimerReclaimTimeout, kTimerOpenMedia, kTimerLanguageSync, kTimerEnableRecord,
                        kTimerSoundOptions, kTimerEnableInClass, kTimerDirectories}) {
        win::KillTimer(Hwnd(), id);
    }
    inviteTimer_ = 0;
    examClockTimer_ = 0;
    examStepTimer_ = 0;
    // Cancelling a running collection sets its finished event, so anything waiting on it returns.
    collection_.Cancel();
    reclaimWait_.Expire();
    OnStop();
    lesson_.SetStationState(StationState::NotPrepared);
    DebugLog("controller", "Close --- NotPrepared");
    // The score rebuild and the destruction of the media windows happen only on the first Close.
    // The steps around them repeat on every call.
    if (!closed_) {
        closed_ = true;
        if (services_.score != nullptr) services_.score->Rebuild();
        for (IMediaWindow* player : {Master(), Slave()}) {
            if (player != nullptr) player->Destroy();
        }
    }
    DeleteWorkingFiles();
}

void CLangMachine::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    lesson_.Close();
    DebugLog("controller", "Begin Destroy!");
    HideNotice();
    // The sliding panel wraps seatLayout_, so it goes first.
    seatWindow_.reset();
}

// ---- panel helpers

void CLangMachine::Enable(WStringView name, bool on) {
    // These panel helpers do nothing before Create has set skin_, or when there was no dialog.
    if (skin_ != nullptr) skin_->EnableControl(name, on ? TRUE : FALSE);
}

void CLangMachine::Switch(WStringView name, bool on) {
    if (skin_ != nullptr) skin_->SetSwitch(name, on ? TRUE : FALSE);
}

// A student's switches follow the teacher even while the student cannot use them.
void CLangMachine::ShowSwitch(WStringView name, bool on) {
    if (skin_ == nullptr) return;
    auto* control = skin_->Find(name);
    if (control == nullptr || control->Kind() != skin::kSwitch) return;
    auto* sw = static_cast<CSkinSwitch*>(control);
    const bool settable = sw->IsSettableWhenDisabled();
    // The switch is made settable only for this one call, and its earlier flag is put back after.
    sw->SetSettableWhenDisabled(true);
    skin_->SetSwitch(name, on ? TRUE : FALSE);
    sw->SetSettableWhenDisabled(settable);
}

bool CLangMachine::IsOn(WStringView name) const { return skin_ != nullptr && skin_->GetSwitch(name) != FALSE; }

WString CLangMachine::ChatLineWithRosterName(WStringView line) const {
    // Only the text before the first colon is looked up. Example: "PC07: hi" with roster name
    // "Seat 7" gives "Seat 7: hi". With no colon or no match the line comes back unchanged.
    const auto colon = line.find(u':');
    if (colon == WStringView::npos) return WString(line);
    const auto name = seatLayout_->RosterName(line.substr(0, colon));
    if (!name) return WString(line);
    return *name + WString(line.substr(colon));
}
