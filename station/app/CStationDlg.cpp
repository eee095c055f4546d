// The main dialog's life: construction, initialisation, the modal run, the
// end of the session, the quit and the window destruction.
#include "station/app/CStationDlg.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/base/DebugLog.h"
#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "platform/widgets/QtText.h"
#include "platform/win/ProcessWindows.h"
#include "station/outside/CHookLibrary.h"
#include "station/app/ProgramIcon.h"
#include "station/app/SettingsFile.h"
#include "station/app/StationGlobals.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinCommands.h"

namespace {

// The mirror driver is loaded again once per process, however often a
// dialog quits.
std::atomic<bool> g_mirrorDriverRestored{false};

constexpr const char16_t* kCaption = u"Voxlore";

// A translated text with its first "%d" replaced by n (the translation is
// never used as a format).
WString WithNumber(WStringView english, int n) {
    WString text = GetLangString(english);
    const std::size_t at = text.find(u"%d");
    if (at != WString::npos) text.replace(at, 2, FromUtf8(std::to_string(n)));
    return text;
}

// [Setup] ClassRoom: the last byte of the class-room groups. A number
// outside 0..255 names no group; it is clamped, and the user is told.
int ReadClassroom(const std::string& dll) {
    const int read = ini::ReadInt(dll, u"Setup", u"ClassRoom", 5);
    const int classroom = ClampClassroom(read);
    if (classroom != read) {
        win::MessageBox(0, WithNumber(u"ClassRoom in dll.ini must be 0 to 255; classroom %d is used.", classroom),
                        kCaption, win::MB_OK | win::MB_ICONWARNING);
    }
    return classroom;
}

}  // namespace

CStationDlg::CStationDlg(StationServices services) {
    EnsureSettingsFile();
    SetCurrentLanguageName(ini::ReadString(LanguageFilePath(), u"Language", u"Default", u"English", 128));
    // The seat layout's mutex exists before the controller's seat layout looks for it.
    seatMutex_.Create(CSeatLayoutDlg::kMutexName, true);
    CreateControls();
    setAcceptDrops(true);
    const QIcon icon = ProgramIcon();
    setWindowIcon(icon);
    machine_ = std::make_unique<CLangMachine>(this, std::move(services));
}

CStationDlg::~CStationDlg() {
    DestroyWindow();
    pathReceiver_.Stop();
    machine_.reset();
    Close();
}

std::string CStationDlg::SettingsPath() const { return SettingsFilePath(); }

WString CStationDlg::GetLangString(WStringView englishText) { return ::GetLangString(englishText); }

void CStationDlg::LoadLanguageList() { languages_.LoadLanguageList(); }

bool CStationDlg::OnInitDialog() {
    if (initialised_) return true;
    initialised_ = true;
    const std::string dll = SettingsPath();

    Station().mainWindow = Hwnd();
    setProperty("Voxlore", 1);
    quorvelMessage_ = win::RegisterWindowMessage(kQuorvelMessageName);
    LoadLanguageList();
    running_ = true;
    // The handle a hosting program (another process) can post to.
    ini::WriteString(dll, u"General", u"MyWnd", FormatW("%d", static_cast<int>(win::ExportWindow(Hwnd()))));

    const int classroom = ReadClassroom(dll);
    Station().syncTextDelayTime = ini::ReadInt(dll, u"Setting", u"SyncTextDelayTime", 10);
    Station().autoListenStudent = ClampFlag(ini::ReadInt(dll, u"Setting", u"AutoListenStudent", 0));
    Station().supportRgb24 = ClampFlag(ini::ReadInt(dll, u"Setting", u"SupportRgb24", 1));

    machine_->Create(Role::Teacher, this, classroom);
    if (!machine_->ChannelOpen()) {
        win::MessageBox(Hwnd(), WithNumber(u"Cannot join the class-room groups of classroom %d!", classroom), kCaption,
                        win::MB_OK | win::MB_ICONWARNING);
    }
    LayoutLabels();
    if (CSkinPanel* panel = machine_->SkinPanel()) {
        panel->DisableControl(skin::name::MyFullScreen);
        panel->DisableControl(skin::name::ClientFullScreen);
    }
    machine_->StartDirectoryTimer();

    DebugLog("station", "Input open dlp file!");
    if (!ini::ReadString(dll, u"Setting", u"openmedia", u"", 260).empty()) machine_->StartOpenMediaTimer();

    const bool teacher = machine_->GetRole() == Role::Teacher;
    const bool syncSkin = ClampFlag(ini::ReadInt(dll, u"Setting", u"SynchronizationSkin", 1));
    if (teacher && syncSkin) machine_->StartLanguageSyncTimer();
    if (teacher) {
        setWindowTitle(ToQString(GetLangString(u"Lexaria - Teacher")));
        machine_->StartSoundOptionTimer();
    } else {
        setWindowTitle(ToQString(GetLangString(u"Lexaria - Student")));
    }

    // The command-line pipe; without it the station runs without hand-over.
    if (!pipe_.CreatePipe(0)) DebugLog("pipe", "the command-line pipe cannot be created");
    pathReceiver_.Start(pipe_, Hwnd(), WM_STATION_OPENPATH);
    return true;
}

int CStationDlg::DoModal() {
    OnInitDialog();
    if (!endRequested_) {
        show();
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    DestroyWindow();
    return endCode_;
}

void CStationDlg::EndDialog(int code) {
    if (endRequested_) return;
    endRequested_ = true;
    endCode_ = code;
    if (loop_ != nullptr) loop_->exit(code);
}

void CStationDlg::DestroyWindow() {
    if (destroyed_) return;
    destroyed_ = true;
    // No path may arrive while the station goes.
    pathReceiver_.Stop();
    pipe_.ClosePipe();
    // Runs the quit (question, close, OnStationQuit) unless it ran, then destroys.
    if (machine_) machine_->Teardown();
    hide();
    if (Station().mainWindow == Hwnd()) Station().mainWindow = 0;
}

void CStationDlg::OnStationQuit() {
    running_ = false;
    const std::string dll = SettingsPath();
    ini::WriteString(dll, u"General", u"MyWnd", u"");
    win::UnexportWindow(Hwnd());

    // A hosting program asked to be told when the station quits.
    const int parentWnd = ini::ReadInt(dll, u"General", u"ParentWnd", 0);
    const int parentMsg = ini::ReadInt(dll, u"General", u"ParentMsg", 0);
    if (parentWnd != 0) win::PostMessage(static_cast<HWND>(static_cast<unsigned>(parentWnd)), static_cast<UINT>(parentMsg), 0, 0);

    if (!g_mirrorDriverRestored.exchange(true)) {
        mirror_.SwitchMirrorDriver(true);
        CHookLibrary::Free();
        DebugLog("station", "DLL unload minidriver successful!");
    }
    DebugLog("station", "DLL pass unload minidriver successful!");
    hide();
    EndDialog(win::IDOK);
    DebugLog("station", "OnQuit(WPARAM wPARAM,LPARAM lPARAM) successful!");
}

void CStationDlg::OnEndSession(bool ending) {
    if (destroyed_) return;
    if (machine_->OnEndSession(ending)) EndDialog(win::IDOK);
}

void CStationDlg::OnOpenPath() {
    std::optional<WString> path = pathReceiver_.Take();
    if (!path || destroyed_ || machine_->IsClosing()) return;
    machine_->OpenMedia(*path);
}

void CStationDlg::OnDropFiles(const std::vector<WString>& paths) {
    CLessonCtrl& lesson = machine_->LessonCtrl();
    if (machine_->GetRole() == Role::Student && lesson.GetState() == ClassState::InClass) {
        DebugLog("station", "return***********************************");
        return;
    }
    if (paths.empty() || machine_->IsClosing()) return;
    const WString first = paths.front().substr(0, 259);
    if (machine_->GetRole() == Role::Student) lesson.Settings().autoOpenSlaveMedia = 0;
    machine_->SetVideoTrackPath(u"");
    machine_->OpenMedia(first);
}

LRESULT CStationDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_STATION_OPENPATH:
        OnOpenPath();
        return 0;
    case WM_STATION_QUIT:
        // The controller reports the end of its quit by OnStationQuit; a
        // message from elsewhere ends the station the same orderly way.
        if (machine_ && !machine_->IsQuitFinished()) machine_->OnQuit();
        return 0;
    default:
        return CSkinWindow::WindowProc(msg, wParam, lParam);
    }
}

bool CStationDlg::OnNcLButtonDown(WPARAM hitTest, int x, int y) {
    if (machine_ && machine_->IsFullScreenVideo()) return false;
    return CSkinWindow::OnNcLButtonDown(hitTest, x, y);
}

void CStationDlg::closeEvent(QCloseEvent* event) {
    // As Enter and Escape, closing the window never ends the station: the
    // skin's Quit does, or the end of the session.
    event->ignore();
}

void CStationDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CStationDlg::dropEvent(QDropEvent* event) {
    std::vector<WString> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(FromQString(url.toLocalFile()));
    event->acceptProposedAction();
    OnDropFiles(paths);
}

// ---- IStationHost

void CStationDlg::UnloadMirrorDriver(int settleMs) {
    mirror_.SwitchMirrorDriver(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(settleMs, 0)));
}

void CStationDlg::LoadHookLibrary() { CHookLibrary::LoadOrExit(); }

void CStationDlg::MinimizeMainWindow() { showMinimized(); }

void CStationDlg::BringMainWindowToFront() {
    showNormal();
    raise();
    activateWindow();
}

bool CStationDlg::OpenHelpFile(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void CStationDlg::BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Every exported window of every process of this user (the companion
    // programs among them).
    const int reached = win::BroadcastMessage(msg, wParam, lParam);
    DebugLogf("station", "HWND_BROADCAST of message 0x%X reached %d processes", msg, reached);
}

void CStationDlg::MoveMainWindow(int x, int y) { move(x, y); }

void CStationDlg::ReloadSkin(WStringView name) {
    hide();
    machine_->ChangeSkin(name);
    RelayoutLabels();
    show();
    repaint();
}
