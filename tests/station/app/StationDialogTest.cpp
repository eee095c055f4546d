// The main dialog in process, on a fresh program folder with the stand-ins:
// the teacher window from the default skin, the text controls from
// [ExternControl], the chat on the wire, dropped files, the hosting contract
// and the one orderly path of quit, session end and destruction. The dialog
// lives in test host 0; what it sends is captured in host 1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "../lesson/WireCapture.h"
#include "StationFixtures.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/Module.h"
#include "platform/com/PluginEntry.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ini/Profile.h"
#include "platform/win/ProcessWindows.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "station/app/CMediaWindowService.h"
#include "station/app/CStationDlg.h"
#include "station/app/MediaFramework.h"
#include "station/protocol/ClassPacket.h"
#include "station/protocol/CommandPackets.h"
#include "station/protocol/ItemPackets.h"
#include "support/MediaFixtures.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"
#include "tests/platform/com/ScopedRegistry.h"
#include "ui/colors/SkinColors.h"
#include "ui/skin/SkinPanel.h"

namespace {

// The built-in dll.ini sets ClassRoom=1.
constexpr int kClassroom = 1;
// Questions() counts the message boxes whose text is exactly this, so the quit tests can show that
// the question is asked once and only when a student is online.
const std::string kQuestion = "Close students at once?";

// Each test gets its own two-host private network, runtime folder, HOME and program folder. The
// dialog runs in host 0 and a wire capture joined to the classroom's groups listens in host 1.
class StationDialog : public testing::Test {
protected:
    void SetUp() override {
        // This skips rather than fails, because the hosts below can only be built inside the
        // private network namespace.
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private network namespace (scripts/netns-run.sh)";
        // Two hosts are made: index 0 is for the dialog and index 1 is for the capture.
        hosts_.emplace(2);
        ASSERT_TRUE(hosts_->Ok());
        // The runtime folder and HOME point into the scratch folder, so nothing the station writes
        // there outlives the test.
        UsePrivateRuntimeFolder(scratch_);
        ::setenv("HOME", scratch_.File("home").c_str(), 1);
        // The test's program folder gets the listed libraries. OverrideProgramFolder then points
        // the station at it, so dll.ini and the skin are read and written there; TearDown undoes
        // this with an empty string.
        CopyProgramFiles(program_, {"Pelrigo.so", "Wardhelm.so", "audio.so"});
        OverrideProgramFolder(program_.Str());
        outsideLog_ = scratch_.File("outside.log");
        ::setenv("LX_OUTSIDE_LOG", outsideLog_.c_str(), 1);
        // Host 0 stays entered for the rest of the test. The capture is built while host 1 is
        // entered for a moment, so it listens in host 1 while the dialog opened later runs in host
        // 0.
        inHost0_.emplace(*hosts_, 0);
        {
            NetHosts::Enter in(*hosts_, 1);
            capture_.emplace(kClassroom);
        }
        ASSERT_TRUE(capture_->Ok());
    }
    // Teardown runs in the reverse of SetUp's order. The dialog is destroyed while the capture and
    // the host still exist, and the environment is cleared last.
    void TearDown() override {
        dialog_.reset();
        capture_.reset();
        inHost0_.reset();
        ::unsetenv("LX_OUTSIDE_LOG");
        OverrideProgramFolder("");
    }

    // Assigning a new dialog destroys any earlier one, and that destruction runs the earlier
    // dialog's end path. OnInitDialog must succeed before the window is shown.
    CStationDlg& Open() {
        dialog_ = std::make_unique<CStationDlg>();
        EXPECT_TRUE(dialog_->OnInitDialog());
        dialog_->show();
        return *dialog_;
    }
    // This is the dll.ini in the copied program folder, the one the dialog reads and writes.
    std::string Dll() const { return program_.File("dll.ini"); }
    // The "(missing)" default keeps an absent key apart from the empty value the station writes
    // when it ends.
    WString MyWnd() const { return ini::ReadString(Dll(), u"General", u"MyWnd", u"(missing)"); }
    // This runs the action and returns what the capture in host 1 received meanwhile; the dialog's
    // lesson controller is handed to the capture as well.
    std::vector<SentPacket> Capture(const std::function<void()>& action) {
        return capture_->Run(dialog_->LangMachine().LessonCtrl(), action);
    }
    int Questions() const {
        int n = 0;
        for (const WString& t : boxes_.Texts()) n += ToUtf8(t) == kQuestion ? 1 : 0;
        return n;
    }
    // This pumps both the window-message queue and Qt's events, sleeping 5 ms between rounds. It
    // returns false if done() is still false after ten seconds.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            win::PumpMessages();
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // PumpFor lets events flow for a fixed time. It reuses PumpUntil with a clock predicate and
    // ignores its result.
    static void PumpFor(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        PumpUntil([until] { return std::chrono::steady_clock::now() > until; });
    }
    // Only the key press is sent, with no release.
    static void PressEnter(QWidget* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }

    TempDir program_;
    TempDir scratch_;
    std::string outsideLog_;
    // This records the text of every message box the dialog shows; Questions() and Count() read
    // it.
    win::ScriptedMessageBoxes boxes_;
    // The hosts are optional so SetUp can build them after the namespace check.
    std::optional<NetHosts> hosts_;
    std::optional<NetHosts::Enter> inHost0_;
    std::optional<WireCapture> capture_;
    // Declared last, the dialog is destroyed first if TearDown has not already reset it.
    std::unique_ptr<CStationDlg> dialog_;
};

TEST_F(StationDialog, OpensTheTeacherWindowFromTheDefaultSkin) {
    CStationDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Lexaria - Teacher"));
    // The handle another process of the user can post to.
    EXPECT_EQ(MyWnd(), FormatW("%d", static_cast<int>(win::ExportWindow(dlg.Hwnd()))));
    // The number stored as MyWnd, read back as an int, must name a window handle of this process.
    EXPECT_TRUE(win::IsProcessHandle(static_cast<HWND>(ini::ReadInt(Dll(), u"General", u"MyWnd", 0))));
    // Registered window messages lie in the range from 0xC000 upward, unlike fixed WM_USER-based
    // numbers.
    EXPECT_GE(dlg.QuorvelMessage(), 0xC000u);
    // Registering the same name again returns the same number, so another process can find the
    // message by its name.
    EXPECT_EQ(dlg.QuorvelMessage(), win::RegisterWindowMessage(u"dlltoquorvel"));
    EXPECT_GT(dlg.width(), 400);
    EXPECT_GT(dlg.height(), 300);
    // The default skin places five controls and has no play-speed status.
    EXPECT_EQ(dlg.SyncTextControl()->geometry(), QRect(465, 324, 323, 40));
    EXPECT_EQ(dlg.ChatInput()->geometry(), QRect(325, 542, 450, 19));
    EXPECT_TRUE(dlg.ChatHistoryControl()->isVisible());
    EXPECT_FALSE(dlg.SpeedStatus()->isVisible());
    EXPECT_EQ(static_cast<QLabel*>(dlg.EnterLabel())->text(), QStringLiteral("Enter:"));
    // The mirror driver was unloaded when the controller was made.
    EXPECT_EQ(CountLines(outsideLog_, "Pelrigo UnloadDriver"), 1);

    // The dialog is rendered offscreen. The picture is saved only when an artifact folder is
    // configured.
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const std::string folder = ArtifactFolder(); !folder.empty()) {
        EXPECT_TRUE(shot.save(QString::fromStdString(folder + "teacher-window-offscreen.png")));
    }
}

// A ClassRoom outside 0..255 would name no group: it is clamped, the user
// is told, and the station joins the groups of the clamped number.
TEST_F(StationDialog, ClassroomOutsideTheGroupRangeIsClampedAndReported) {
    // Two cases are checked: 300 is clamped to 255, and -4 is clamped to 0. SCOPED_TRACE labels
    // any failure with the written value.
    for (const auto& [written, used] : {std::pair{300, 255}, std::pair{-4, 0}}) {
        SCOPED_TRACE(written);
        // dll.ini is rewritten whole with only these two sections, so ClassRoom takes the written
        // value.
        WriteFile(Dll(), "[Audio]\r\nnAudioFormat=11\r\n[Setup]\r\nClassRoom=" + std::to_string(written) + "\r\n");
        // The boxes are cleared so that the count of exactly one belongs to this round.
        boxes_.Clear();
        CStationDlg& dlg = Open();
        EXPECT_EQ(dlg.LangMachine().LessonCtrl().Classroom(), used);
        EXPECT_TRUE(dlg.LangMachine().ChannelOpen());
        ASSERT_EQ(boxes_.Count(), 1u);
        EXPECT_EQ(boxes_.Texts()[0], u"ClassRoom in dll.ini must be 0 to 255; classroom " +
                                         FromUtf8(std::to_string(used)) + u" is used.");
        // The dialog is closed before the next round opens a fresh one on the rewritten file.
        dialog_.reset();
    }
}

// The skin's ini is edited after Open, and RelayoutLabels makes the dialog read it again.
TEST_F(StationDialog, SkinDecidesWhichControlsShowAndTheSpeedStatusColours) {
    CStationDlg& dlg = Open();
    const std::string skinIni = dlg.LangMachine().SkinPanel()->IniPath();
    // The rectangle reads as left, top, right, bottom. "10 20 110 40" becomes QRect(10, 20, 100,
    // 20): width 110-10=100, height 40-20=20.
    ini::WriteString(skinIni, u"ExternControl", u"CLabel_SpeedStatus", u"10 20 110 40");
    // Each colour channel is clamped to 0..255, so "300 -5 128" becomes (255, 0, 128).
    ini::WriteString(skinIni, u"Color", u"CLabel_SpeedStatusBackColor", u"300 -5 128");
    // Deleting a control's [ExternControl] key hides that control.
    ini::DeleteKey(skinIni, u"ExternControl", u"CLabel_Question");
    dlg.RelayoutLabels();
    EXPECT_TRUE(dlg.SpeedStatus()->isVisible());
    EXPECT_EQ(dlg.SpeedStatus()->geometry(), QRect(10, 20, 100, 20));
    EXPECT_EQ(dlg.SpeedStatus()->palette().color(QPalette::Base), QColor(255, 0, 128));
    EXPECT_EQ(dlg.SpeedStatus()->palette().color(QPalette::Text), QColor(255, 255, 255));
    EXPECT_FALSE(dlg.QuestionControl()->isVisible());
}

// The chat records among what was sent.
std::vector<classroom::ChatBlock> ChatsIn(const std::vector<SentPacket>& sent) {
    std::vector<classroom::ChatBlock> chats;
    for (const SentPacket& p : sent) {
        if (p.Type() != classroom::kTypeItems) continue;
        const std::vector<std::uint8_t> body = p.Body();
        auto command = classroom::ParseCommandBody(body, classroom::kMagicItems);
        if (!command || command->command != classroom::kCmdChat) continue;
        if (auto chat = classroom::ReadChat(command->args)) chats.push_back(*chat);
    }
    return chats;
}

TEST_F(StationDialog, EnterSendsTheChatLineAndKeepsItInTheHistory) {
    CStationDlg& dlg = Open();
    // Nothing to send: Enter sends nothing and the station stays.
    EXPECT_TRUE(ChatsIn(Capture([&] { PressEnter(dlg.ChatInput()); })).empty());
    EXPECT_FALSE(dlg.EndRequested());
    // Neither does Escape close the station, nor closing the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &escape);
    // close() returning false means the dialog refused to close.
    EXPECT_FALSE(dlg.close());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.EndRequested());

    dlg.ChatInput()->setText(QStringLiteral("Good morning"));
    const auto chats = ChatsIn(Capture([&] { PressEnter(dlg.ChatInput()); }));
    ASSERT_EQ(chats.size(), 1u);
    // The sent line gets the "Teacher: " prefix and a CRLF ending, and carries the station's own
    // address.
    EXPECT_EQ(chats[0].line, u"Teacher: Good morning\r\n");
    EXPECT_EQ(chats[0].address, dlg.LangMachine().LessonCtrl().OwnAddress());
    EXPECT_EQ(dlg.ChatHistory(), u"Teacher: Good morning\r\n");
    // After sending, the input is cleared.
    EXPECT_TRUE(dlg.ChatInput()->text().isEmpty());

    // The input holds 500 characters at most.
    dlg.ChatInput()->setText(QString(501, QLatin1Char('a')));
    EXPECT_EQ(dlg.ChatInput()->text().size(), 500);

    // Unlike a typed line, an appended message goes into the history exactly as given, with no
    // prefix added.
    dlg.AppendChatMessage(u"Ann: Hello\r\n");
    EXPECT_EQ(dlg.ChatHistory(), u"Teacher: Good morning\r\nAnn: Hello\r\n");
}

TEST_F(StationDialog, OnlyTheFirstDroppedFileIsOpened) {
    CStationDlg& dlg = Open();
    const std::vector<WString> files = {u"/data/one.wav", u"/data/two.wav", u"/data/three.wav"};
    auto sent = Capture([&] { dlg.OnDropFiles(files); });
    std::vector<WString> opened;
    for (const SentPacket& p : sent) {
        const std::vector<std::uint8_t> body = p.Body();
        auto command = classroom::ParseCommandBody(body, classroom::kMagicCommand);
        // Only command packets that parse with the command magic and carry OpenMedia are counted.
        if (p.Type() != classroom::kTypeCommand || !command || command->command != classroom::ToU32(classroom::CommandWord::OpenMedia)) continue;
        if (auto path = classroom::ReadPathArg(command->args)) opened.push_back(path->path);
    }
    // Three files were dropped, but only the first one was asked to open.
    EXPECT_EQ(opened, std::vector<WString>{u"/data/one.wav"});
}

// The skin's Quit with a student online: the question comes once, although
// the quit and the window's destruction both reach it; the hosting program
// is told; MyWnd is emptied.
TEST_F(StationDialog, QuitAsksOnceAndTellsTheHost) {
    int hostMessages = 0;
    win::FunctionTarget host([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // The host must receive exactly the ParentMsg number written below, with both parameters
        // zero.
        EXPECT_EQ(msg, 0x8123u);
        EXPECT_EQ(w, 0u);
        EXPECT_EQ(l, 0);
        ++hostMessages;
        return 0;
    });
    CStationDlg& dlg = Open();
    // ParentWnd and ParentMsg are written after Open, so the dialog reads them when it quits, not
    // when it starts.
    ini::WriteString(Dll(), u"General", u"ParentWnd", FormatW("%d", static_cast<int>(host.Hwnd())));
    ini::WriteString(Dll(), u"General", u"ParentMsg", FormatW("%d", 0x8123));
    // With one student seated, quitting has to ask the question.
    ASSERT_TRUE(dlg.LangMachine().SeatLayout().AddStudent(0x0A63000Bu, u"PC07"));

    dlg.LangMachine().OnQuit();
    dlg.LangMachine().OnQuit();  // a second Quit while one runs does nothing
    // Quitting finishes through events, so the test pumps until the end is requested.
    ASSERT_TRUE(PumpUntil([&] { return dlg.EndRequested(); }));
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_EQ(MyWnd(), u"");
    // A second DestroyWindow must neither ask again nor tell the host a second time.
    dlg.DestroyWindow();
    dlg.DestroyWindow();
    PumpUntil([&] { return hostMessages > 0; });
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(hostMessages, 1);
    EXPECT_TRUE(dlg.IsDestroyed());
    // The mirror driver may be loaded at most once over the whole run.
    EXPECT_LE(CountLines(outsideLog_, "Pelrigo LoadDriver"), 1);
}

// Destroying the dialog without a quit still asks the question once and empties MyWnd. Freeing the
// object afterwards must not ask again.
TEST_F(StationDialog, DestructionWithoutQuitEndsInTheSameOrder) {
    CStationDlg& dlg = Open();
    ASSERT_TRUE(dlg.LangMachine().SeatLayout().AddStudent(0x0A63000Bu, u"PC07"));
    dlg.DestroyWindow();
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(MyWnd(), u"");
    EXPECT_FALSE(dlg.IsRunning());
    dialog_.reset();
    EXPECT_EQ(Questions(), 1);
}

TEST_F(StationDialog, QuitWithoutStudentsAsksNothingAndPostsNothing) {
    int hostMessages = 0;
    win::FunctionTarget host([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++hostMessages; });
    CStationDlg& dlg = Open();
    // A ParentWnd of 0 names no host window, so there is nothing to post to.
    ini::WriteString(Dll(), u"General", u"ParentWnd", u"0");
    ini::WriteString(Dll(), u"General", u"ParentMsg", FormatW("%d", 0x8123));
    dlg.LangMachine().OnQuit();
    ASSERT_TRUE(PumpUntil([&] { return dlg.EndRequested(); }));
    dlg.DestroyWindow();
    // This waits so that any late post or box would have arrived before the counts are checked.
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(boxes_.Count(), 0u);
    EXPECT_EQ(hostMessages, 0);
    EXPECT_EQ(MyWnd(), u"");
}

TEST_F(StationDialog, OnlyARealEndOfTheSessionEndsTheStation) {
    CStationDlg& dlg = Open();
    // False means the session is not actually ending, so the station keeps running.
    dlg.OnEndSession(false);
    EXPECT_FALSE(dlg.EndRequested());
    EXPECT_FALSE(dlg.LangMachine().IsClosing());

    auto sent = Capture([&] { dlg.OnEndSession(true); });
    EXPECT_TRUE(dlg.EndRequested());
    EXPECT_TRUE(dlg.LangMachine().IsClosing());
    // The logout (command 105) went out before the class-room traffic stopped.
    bool logout = false;
    for (const SentPacket& p : sent) {
        const std::vector<std::uint8_t> body = p.Body();
        auto command = classroom::ParseCommandBody(body, classroom::kMagicControl);
        // This becomes true once any control packet parsed with the control magic carries command
        // 105.
        logout = logout || (p.Type() == classroom::kTypeControl && command && command->command == 105);
    }
    EXPECT_TRUE(logout);
    dlg.DestroyWindow();
    EXPECT_EQ(MyWnd(), u"");
}

// A WAV file of PCM (the plain 44-byte header).
std::string WavImage(const std::vector<std::uint8_t>& pcm, int rate, int channels, int bits) {
    // The "...." placeholder is patched with the RIFF size once the whole image is known.
    std::string image = "RIFF....WAVEfmt ";
    // Each value is written little-endian, low byte first.
    auto put = [&image](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) image.push_back(static_cast<char>(v >> (8 * i)));
    };
    const int align = channels * bits / 8;
    // This is the fmt chunk's size of 16, followed by format 1, which means PCM.
    put(16, 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * align), 4);
    put(static_cast<std::uint32_t>(align), 2);
    put(static_cast<std::uint32_t>(bits), 2);
    image += "data";
    put(static_cast<std::uint32_t>(pcm.size()), 4);
    image.append(pcm.begin(), pcm.end());
    // The RIFF size counts everything after its own field. For empty PCM that is 44-8 = 36.
    const auto riff = static_cast<std::uint32_t>(image.size() - 8);
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<char>(riff >> (8 * i));
    return image;
}

// A lesson file opened in the master media window: the teacher window shows
// its waveform (the screenshot goes to the artifacts) and the master's view
// holds the file's envelope.
// The media framework and the envelope writer of the program folder.
void InstallEnvelopeWriter() {
    // This installs the media framework, then registers the envelope writer from the built program
    // folder through its DllRegisterServer.
    InstallMediaFramework();
    DynamicLibrary envelopeWriter;
    ASSERT_TRUE(envelopeWriter.Load(BuiltProgramFolder() + "Ondrilla.so")) << envelopeWriter.Error();
    auto reg = envelopeWriter.ResolveAs<PFN_DllRegisterServer>("DllRegisterServer");
    ASSERT_TRUE(reg && reg() == S_OK);
}

TEST_F(StationDialog, TheMasterWindowShowsTheWaveformOfAnOpenedFile) {
    // Registrations made in this test are held by this object for the test's duration.
    ScopedRegistry registry;
    InstallEnvelopeWriter();
    CStationDlg& dlg = Open();
    auto* master = dynamic_cast<CMediaWindowService*>(dlg.LangMachine().Master());
    ASSERT_NE(master, nullptr);
    ASSERT_NE(dynamic_cast<CMediaWindowService*>(dlg.LangMachine().Slave()), nullptr);

    // Two seconds of loud tone, one of silence, two of soft tone: an
    // envelope byte per 10 ms.
    const int rate = 22050;
    std::vector<std::uint8_t> pcm = fixtures::TonePcm(rate, 2, 16, 2.0, {.amplitude = 0.8});
    // At 4 bytes per frame, rate*4 zero bytes give exactly one second of silence, from 2000 to
    // 3000 ms.
    pcm.resize(pcm.size() + static_cast<std::size_t>(rate) * 4, 0);
    const std::vector<std::uint8_t> soft = fixtures::TonePcm(rate, 2, 16, 2.0, {.amplitude = 0.2});
    pcm.insert(pcm.end(), soft.begin(), soft.end());
    const std::string file = scratch_.File("lesson.wav");
    WriteFile(file, WavImage(pcm, rate, 2, 16));
    ASSERT_TRUE(master->OpenMediaFile(FromUtf8(file), 5000, false));
    EXPECT_TRUE(master->IsOpen());
    const std::span<const std::uint8_t> envelope = master->EnvelopeBytes();
    // Five seconds at one byte per 10 ms give about 500 bytes. Indices 100, 250 and 400 fall at
    // 1000 ms (loud), 2500 ms (silence) and 4000 ms (soft).
    ASSERT_GE(envelope.size(), 490u);
    EXPECT_GT(envelope[100], envelope[400]);
    EXPECT_GT(envelope[400], 0);
    EXPECT_EQ(envelope[250], 0);

    // The view sits on the skin's master area and paints the envelope in the
    // waveform colour: tall columns for the loud tone, short ones for the
    // soft, the bare centre line for the silence (30 ms a pixel).
    ASSERT_TRUE(master->Window().HasWaveView());
    const CWaveShowCtrl& view = master->Window().WaveView();
    QRect area;
    QImage background;
    ASSERT_TRUE(master->WaveArea(QStringLiteral("WaveShowMaster"), area, background));
    EXPECT_EQ(view.geometry(), area);
    EXPECT_TRUE(view.isVisible());
    // Three envelope bytes per pixel at 10 ms each give the 30 ms per pixel that column() assumes.
    ASSERT_EQ(view.SamplesPerPixel(), 3);
    // This lets the view paint before the window is grabbed.
    PumpFor(std::chrono::milliseconds(200));
    const QImage shot = dlg.grab().toImage();
    // The scheme's colour (0x00BBGGRR) as a pixel.
    const QRgb wave = ToPixel(g_SkinColors.Waveform);
    // This counts the waveform-coloured pixels in the column for a given moment, forcing the alpha
    // to opaque before comparing. For example, 1000 ms is column area.left()+33.
    auto column = [&](int msAt) {
        const int x = area.left() + msAt / 30;
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) n += (shot.pixel(x, y) | 0xFF000000) == wave ? 1 : 0;
        return n;
    };
    const int loud = column(1000), silent = column(2500), quiet = column(4000);
    EXPECT_EQ(silent, 1) << "the centre line only";
    EXPECT_GT(quiet, 4);
    EXPECT_GT(loud, 2 * quiet);
    if (const std::string folder = ArtifactFolder(); !folder.empty()) {
        EXPECT_TRUE(shot.save(QString::fromStdString(folder + "teacher-window-waveform.png")));
        EXPECT_TRUE(view.Frame().scaled(view.width() * 2, view.height() * 2)
                        .save(QString::fromStdString(folder + "teacher-master-waveform.png")));
    }
    // The dialog and its media windows go while the framework is still installed, and only then is
    // the framework removed.
    dialog_.reset();
    RemoveMediaFramework();
}

// A skin change moves both waveform views to the areas of the new skin (an
// area's size is its picture's).
TEST_F(StationDialog, ASkinChangeMovesTheWaveformViewsToTheirNewAreas) {
    CStationDlg& dlg = Open();
    auto* master = dynamic_cast<CMediaWindowService*>(dlg.LangMachine().Master());
    auto* slave = dynamic_cast<CMediaWindowService*>(dlg.LangMachine().Slave());
    ASSERT_TRUE(master != nullptr && slave != nullptr);
    ASSERT_TRUE(master->Window().HasWaveView() && slave->Window().HasWaveView());
    // In the default skin both views are 296 by 71.
    EXPECT_EQ(master->Window().WaveView().geometry(), QRect(153, 106, 296, 71));
    EXPECT_EQ(slave->Window().WaveView().geometry(), QRect(153, 245, 296, 71));

    const std::string skinIni = dlg.LangMachine().SkinPanel()->IniPath();
    // The skin lists its controls as Control_0 up to Control_{ControlNums-1}.
    const int count = ini::ReadInt(skinIni, u"Main", u"ControlNums", 0);
    for (int i = 0; i < count; ++i) {
        const WString section = FormatW("Control_%d", i);
        const WString name = ini::ReadString(skinIni, section, u"ControlName", u"", 64);
        // Both new rectangles are 296 by 71 and only move the top-left corner. The view's size
        // stays that of the area's picture.
        if (name == u"WaveShowMaster") ini::WriteString(skinIni, section, u"WindowRect", u"160 110 456 181");
        if (name == u"WaveShowSlave") ini::WriteString(skinIni, section, u"WindowRect", u"150 260 446 331");
    }
    // Changing to the same skin name makes the dialog read the edited rectangles again.
    dlg.LangMachine().ChangeSkin(u"default");
    EXPECT_EQ(master->Window().WaveView().geometry(), QRect(160, 110, 296, 71));
    EXPECT_EQ(slave->Window().WaveView().geometry(), QRect(150, 260, 296, 71));
}

// In material teaching with the preview on, the caret on a synchronised
// text line puts the line into the window's text field and sends it to the
// students.
TEST_F(StationDialog, TheMastersCaretOnATextLineShowsItAndSendsIt) {
    ScopedRegistry registry;
    InstallEnvelopeWriter();
    CStationDlg& dlg = Open();
    auto* master = dynamic_cast<CMediaWindowService*>(dlg.LangMachine().Master());
    ASSERT_NE(master, nullptr);
    ASSERT_NE(dlg.LangMachine().SyncTextEditor(), nullptr);
    classroom::TextItem line;
    line.kind = classroom::kItemSyncText;
    // The line starts at 1000 ms.
    line.timeMs = 1000;
    line.text = u"Good morning, class";
    dlg.LangMachine().SyncTextEditor()->AppendItem(line);
    dlg.LangMachine().LessonCtrl().SetSyncTextPreview(1);
    // The packets from switching modes are captured here, so they do not mix with the capture of
    // the cursor move below.
    Capture([&] { dlg.LangMachine().LessonCtrl().SetTeachMode(TeachMode::Material); });
    const std::string file = scratch_.File("lesson.wav");
    WriteFile(file, WavImage(fixtures::TonePcm(22050, 2, 16, 5.0), 22050, 2, 16));
    ASSERT_TRUE(master->OpenMediaFile(FromUtf8(file), 5000, false));
    ASSERT_TRUE(master->Window().HasWaveView());

    // The cursor is placed at 1500 ms, after the line's 1000 ms start.
    const auto sent = Capture([&] { master->Window().WaveView().SetCursor(1500); });
    EXPECT_EQ(static_cast<QPlainTextEdit*>(dlg.SyncTextControl())->toPlainText(), QStringLiteral("Good morning, class"));
    std::vector<classroom::TextItem> items;
    // Only items packets carrying the text-item command count, and only if they read as a text
    // item.
    for (const SentPacket& p : sent) {
        if (p.Type() != classroom::kTypeItems) continue;
        const std::vector<std::uint8_t> body = p.Body();
        auto command = classroom::ParseCommandBody(body, classroom::kMagicItems);
        if (!command || command->command != classroom::kCmdTextItem) continue;
        if (auto item = classroom::ReadTextItem(command->args)) items.push_back(*item);
    }
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].text, u"Good morning, class");
    dialog_.reset();
    RemoveMediaFramework();
}

}  // namespace
