// The main dialog: the station's only top-level window and the frame of its
// whole life. Its surface is the skin, painted by the classroom controller's
// skinned panel; the dialog adds the six text controls laid out from the
// skin ([ExternControl]), the chat between teacher and students, dropped
// files, the command-line pipe, the hosting contract (dll.ini [General]
// MyWnd, ParentWnd, ParentMsg) and the order of the shutdown.
//
// Life: DoModal initialises, shows the window and runs its own event loop
// until the station quits (the controller's Quit, the end of the session);
// then DestroyWindow stops the pipe thread, closes the pipe and tears the
// controller down. Every step runs once, however the end was reached, and
// the controller is deleted only by the dialog's destructor, never inside
// one of its own handlers.
#pragma once
#include <memory>

#include "platform/base/Text.h"
#include "platform/ipc/NamedMutex.h"
#include "station/app/CPathReceiver.h"
#include "station/app/CPipeChannel.h"
#include "station/app/ProgramServices.h"
#include "station/outside/CRemoteScreen.h"
#include "station/common/Translation.h"
#include "station/controller/CLangMachine.h"
#include "ui/skin/SkinWindow.h"

class QEventLoop;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

class CStationDlg : public CSkinWindow, public IStationHost {
    Q_OBJECT
public:
    // The controller is constructed here (it unloads the mirror driver and
    // loads the hook library through this host).
    explicit CStationDlg(StationServices services = ProgramStationServices());
    ~CStationDlg() override;

    // Initialises, shows and runs the dialog until it ends; the end code.
    int DoModal();
    // Ends the modal run with code (also before it started); idempotent.
    void EndDialog(int code);
    // The window destruction (WM_DESTROY): pipe thread stopped, pipe closed,
    // controller torn down, window hidden. Once; later calls do nothing.
    void DestroyWindow();

    // Initialisation (WM_INITDIALOG); DoModal calls it.
    bool OnInitDialog();

    // Text translation through language.ini.
    static WString GetLangString(WStringView englishText);
    void LoadLanguageList();
    const LanguageList& Languages() const { return languages_; }

    // Controls from the current skin.
    void LayoutLabels();
    void RelayoutLabels();

    // Chat.
    void SendChatMessage();
    void AppendChatMessage(WStringView line) override;
    const WString& ChatHistory() const { return chatHistory_; }
    QLineEdit* ChatInput() const { return chatInput_; }

    // Files dropped on the window: the first one is opened as material.
    void OnDropFiles(const std::vector<WString>& paths);
    // The end of the session (WM_ENDSESSION; the program's SIGTERM, SIGHUP
    // and SIGINT): ending false (the end was cancelled) does nothing; true
    // logs out, stops taking class-room packets and ends the dialog.
    void OnEndSession(bool ending);
    // WM_STATION_OPENPATH: opens the path the pipe thread handed over.
    void OnOpenPath();

    CLangMachine& LangMachine() { return *machine_; }
    // The registered message "DLLTOQUORVEL" of the hosting contract.
    UINT QuorvelMessage() const { return quorvelMessage_; }
    bool IsRunning() const { return running_; }
    bool IsDestroyed() const { return destroyed_; }
    bool EndRequested() const { return endRequested_; }

    // The controls (with their dialog control ids).
    QWidget* SpeedStatus() const;         // 1221
    QWidget* EnterLabel() const;          // 1078
    QWidget* ChatHistoryControl() const;  // 1081
    QWidget* SyncTextControl() const;     // 1077
    QWidget* QuestionControl() const;     // 1079
    void SetSyncText(WStringView text);
    void SetQuestionText(WStringView text);
    void SetPlayRateText(WStringView text);

    // ---- IStationHost
    void UnloadMirrorDriver(int settleMs) override;
    void LoadHookLibrary() override;
    void OnStationQuit() override;
    void ClearSyncText() override;
    void MinimizeMainWindow() override;
    void BringMainWindowToFront() override;
    bool OpenHelpFile(const std::string& path) override;
    void BroadcastMessage(UINT msg, WPARAM w, LPARAM l) override;
    void ReloadSkin(WStringView name) override;
    void ClearPlayRateLabel() override;
    void MoveMainWindow(int x, int y) override;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnNcLButtonDown(WPARAM hitTest, int x, int y) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void ScrollChatToEnd();
    void ShowChatHistory();
    std::string SettingsPath() const;

    // The seat layout's named mutex, held while the dialog lives: the
    // controller's seat layout then finds it and reads the roster.
    ipc::NamedMutex seatMutex_;
    LanguageList languages_;
    CRemoteScreen mirror_;
    std::unique_ptr<CLangMachine> machine_;

    QLineEdit* speedStatus_ = nullptr;      // 1221
    QLabel* enterLabel_ = nullptr;          // 1078
    QPlainTextEdit* chatHistoryEdit_ = nullptr;  // 1081
    QLineEdit* chatInput_ = nullptr;        // 1083
    QPlainTextEdit* syncText_ = nullptr;    // 1077
    QPlainTextEdit* question_ = nullptr;    // 1079
    WString chatHistory_;

    bool running_ = true;
    bool initialised_ = false;
    bool destroyed_ = false;
    bool endRequested_ = false;
    int endCode_ = 0;
    UINT quorvelMessage_ = 0;
    QEventLoop* loop_ = nullptr;

    CPipeChannel pipe_;
    CPathReceiver pathReceiver_;
};

// The station's chat input holds at most this many characters.
inline constexpr int kMaxChatInput = 500;
