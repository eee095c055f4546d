/*
 * Starts the station process. The constructor reads language and settings into the station
 * globals. InitInstance lets only one station run per user and turns a second start into a path
 * hand-over. RunStation sets up sockets, Qt, message boxes, the media framework and COM around the
 * modal main dialog, then tears them down in reverse. The message box service finds its owner
 * through a QPointer that follows the dialog while it exists.
 */
#include "station/app/CStationApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "media/devices/CCaptureDevices.h"
#include "platform/base/DebugLog.h"
#include "platform/base/Module.h"
#include "platform/com/ComApi.h"
#include "platform/ini/Profile.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/widgets/QtMessageBoxService.h"
#include "platform/win/Messages.h"
#include "station/outside/CHookLibrary.h"
#include "station/app/CPipeChannel.h"
#include "station/app/CStationDlg.h"
#include "station/app/MediaFramework.h"
#include "station/app/ProgramServices.h"
#include "station/app/RecordingMessageBoxes.h"
#include "station/app/SessionEndWatcher.h"
#include "station/app/SettingsFile.h"
#include "station/app/SoundCard.h"
#include "station/app/StationGlobals.h"
#include "station/common/NativePath.h"
#include "station/common/Translation.h"
#include "station/protocol/SocketSupport.h"
#include "ui/colors/SkinColors.h"
#include "platform/win/ProcessWindows.h"

namespace {

constexpr const char16_t* kCaption = u"Voxlore";

// Boxes nobody can answer (LX_MESSAGEBOX_LOG names their record) or Qt's.
std::unique_ptr<win::MessageBoxService> MakeMessageBoxes(QPointer<QWidget>& mainWidget) {
    // A non-empty LX_MESSAGEBOX_LOG replaces the interactive boxes with ones that record to that
    // path.
    if (const char* log = std::getenv("LX_MESSAGEBOX_LOG"); log != nullptr && *log != '\0')
        return std::make_unique<RecordingMessageBoxes>(log);
    auto boxes = std::make_unique<QtMessageBoxService>();
    // The resolver keeps a reference to mainWidget, which RunStation declares before the service
    // so that it outlives the service. Only the station's main window handle maps to a widget, and
    // that widget is null before the dialog exists and after it is gone.
    boxes->SetOwnerResolver([&mainWidget](HWND owner) -> QWidget* {
        return owner != 0 && owner == Station().mainWindow ? mainWidget.data() : nullptr;
    });
    return boxes;
}

// A hand-over that failed: said on standard error (a second start has no
// window) and in the debug log.
void ReportHandOver(const std::string& text) {
    DebugLog("station", text);
    std::fprintf(stderr, "Voxlore: %s\n", text.c_str());
}

int ShowStartupMessage(WStringView english) {
    return win::MessageBox(0, CStationApp::GetLangString(english), kCaption, win::MB_OK | win::MB_ICONWARNING);
}

}  // namespace

CStationApp::CStationApp() {
    StationGlobals& g = Station();
    g.settingsPath = SettingsFilePath();
    g.languagePath = LanguageFilePath();
    SetCurrentLanguageName(ini::ReadString(g.languagePath, u"Language", u"Default", u"English", 128));
    g.debugFilter = ini::ReadInt(g.settingsPath, u"Setting", u"DebugFilter", 0);
    g.videoEncoder =
        ini::ReadString(g.settingsPath, u"Setting", u"VideoEncoder", u"Microsoft MPEG-4 Video Codec V3", 261);
}

WString CStationApp::CommandLine(const std::vector<std::string>& arguments) {
    std::string joined;
    for (const std::string& a : arguments) {
        if (!joined.empty()) joined.push_back(' ');
        joined += a;
    }
    WString line;
    // Arguments are joined with single spaces and every double quote is dropped: the arguments "a
    // and b.wav" join to "a b.wav", which comes back as a b.wav.
    for (char16_t c : FromNativeBytes(joined))
        if (c != u'"') line.push_back(c);
    return line;
}

WString CStationApp::AbsolutePath(WStringView path) {
    // Empty, rooted and drive-letter paths are returned as they are. A relative path is joined to
    // the working directory and normalised: ../x.wav from /home/u/lessons gives /home/u/x.wav. If
    // the working directory cannot be read, the path stays relative.
    if (path.empty() || IsPathSeparator(path.front()) || HasDrive(path)) return WString(path);
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::current_path(ec);
    if (ec) return WString(path);
    return FromNativeBytes((base / ToNativePath(path)).lexically_normal().string());
}

WString CStationApp::GetLangString(WStringView englishText) { return ::GetLangString(englishText); }

bool CStationApp::OnHelp() {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ProgramFolder() + "Voxlore.chm")));
}

int CStationApp::InitInstance(int& argc, char** argv) {
    const WString commandLine = CommandLine(std::vector<std::string>(argv + 1, argv + argc));

    // One station per user: a second start hands its file over and ends.
    ipc::NamedMutex instance;
    const ipc::MutexOpen opened = instance.Create(kInstanceMutexName, true);
    // A second start with a command line hands the absolute path to the running station. A second
    // start without one, or any other mutex outcome, ends with 0 and no station.
    if (opened != ipc::MutexOpen::Created) {
        if (opened == ipc::MutexOpen::AlreadyExists && !commandLine.empty()) {
            const WString path = AbsolutePath(commandLine);
            switch (CPipeChannel::WritePipe(path)) {
            case CPipeChannel::HandOver::Taken: break;
            case CPipeChannel::HandOver::TooLong:
                ReportHandOver("the path is too long to hand over (" + std::to_string(path.size()) + " characters, at most " +
                               std::to_string(CPipeChannel::kMaxPathChars) + ")");
                return 1;
            case CPipeChannel::HandOver::NoStation:
                ReportHandOver("no running station took the file");
                return 1;
            case CPipeChannel::HandOver::Failed:
                ReportHandOver("the file could not be handed to the running station");
                return 1;
            }
            DebugLog("station", "Write pipe end ");
        }
        return 0;
    }
    const int status = RunStation(argc, argv, commandLine);
    // The mutex is held for the whole run, so later starts see the station.
    instance.Close();
    return status;
}

int CStationApp::RunStation(int& argc, char** argv, const WString& commandLine) {
    InitWinsock();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Voxlore"));
    // Other processes of the user (a hosting program) post to the window
    // handle in dll.ini [General] MyWnd through this mailbox.
    win::ProcessMailbox mailbox;
    if (!mailbox.Open()) DebugLog("station", "no mailbox: other programs cannot post to the station");

    QPointer<QWidget> mainWidget;
    // Installed before anything can show a box; mainWidget is still null, so early boxes have no
    // owner.
    std::unique_ptr<win::MessageBoxService> boxes = MakeMessageBoxes(mainWidget);
    win::MessageBoxService::Install(boxes.get());

    InstallMediaFramework();

    int status = 0;
    if (FAILED(CoInitialize(nullptr))) {
        ShowStartupMessage(u"CoInitialize failed!");
        // When COM fails there is a warning and status 255, and none of the station is set up.
        status = 255;
    } else {
        // A missing sound card only warns; the station still starts.
        if (!HasSoundCard()) ShowStartupMessage(u"Cannot find audio card!");

        EnsureSettingsFile();
        // The settings file exists before the path to open is written into it.
        if (!commandLine.empty()) ini::WriteString(SettingsFilePath(), u"Setting", u"OpenMedia", AbsolutePath(commandLine));

        g_SkinColors.Load();
        CHookLibrary::LoadOrExit();
        // The capture devices of the whole run; without any the lists are
        // short and no capture filter is bound (no message).
        CCaptureDevices captureDevices(SettingsFilePath());
        captureDevices.EnumDevices();
        // Published for the run and withdrawn before captureDevices goes out of scope.
        SetProgramCaptureDevices(&captureDevices);
        {
            CStationDlg dialog;
            mainWidget = &dialog;
            // The end of the session (or of the terminal) ends the station in order.
            SessionEndWatcher sessionEnd([&dialog](int signal) {
                DebugLogf("station", "signal %d: the session ends", signal);
                dialog.OnEndSession(true);
            });
            dialog.DoModal();
        }
        SetProgramCaptureDevices(nullptr);
        captureDevices.ReleaseMonikers();
        CoUninitialize();
    }

    RemoveMediaFramework();
    CleanupWinsock();
    // Uninstalled while boxes still exists; boxes is destroyed on return.
    win::MessageBoxService::Install(nullptr);
    return status;
}
