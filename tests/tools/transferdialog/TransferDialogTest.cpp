// The transfer dialog under offscreen Qt with real sockets in test hosts:
// Esc and Enter do not close it, a distribution runs to its end and closes
// it, and a stop in every state (data under way, a prompt open, a blocked
// connect) ends every worker; a screenshot of the dialog with its block map
// is kept under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/win/ScriptedMessageBoxes.h"
#include "station/protocol/SocketSupport.h"
#include "support/NetHosts.h"
#include "support/TempDir.h"
#include "tools/transferdialog/CFileTransferDlg.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Tool() {
    const char* build = std::getenv("LX_BUILD_DIR");
    return std::string(build ? build : ".") + "/bin/lxtransfer";
}

fs::path Artifacts() {
    const char* build = std::getenv("LX_BUILD_DIR");
    fs::path dir = fs::path(build ? build : ".") / "artifacts";
    fs::create_directories(dir);
    return dir;
}

std::uint32_t Classroom(const std::string& dotted) {
    std::uint32_t a = 0;
    ParseIPv4(dotted, a);
    return a;
}

// Runs the event loop until done() or the deadline.
template <typename Done>
bool ProcessUntil(Done done, std::chrono::milliseconds timeout = 60s) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Press(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class TransferDialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InPrivateNetns()) GTEST_SKIP() << "needs the private namespace of the test command";
        hosts_.emplace(3);
        ASSERT_TRUE(hosts_->Ok());
    }
    std::unique_ptr<HostProcess> Receiver(int host, const fs::path& dir) {
        auto p = hosts_->Spawn(host, {Tool(), "receive", "--room", "9", "--dir", dir.string()});
        EXPECT_TRUE(p->WaitForLine("ready", 60s));
        return p;
    }
    std::string MakeFile(const std::string& name, std::size_t size) {
        std::string bytes(size, '\0');
        std::mt19937 random(5);
        for (auto& c : bytes) c = static_cast<char>(random());
        return WriteFile(scratch_.File(name), bytes);
    }
    std::optional<NetHosts> hosts_;
    TempDir scratch_;
    win::ScriptedMessageBoxes boxes_;
};

TEST_F(TransferDialog, DistributionRunsToItsEndAndKeysDoNotCloseIt) {
    auto r1 = Receiver(1, scratch_.Path() / "s1");
    auto r2 = Receiver(2, scratch_.Path() / "s2");
    const std::string file = MakeFile("lesson.bin", 600 * 1024);  // 75 packets: about a second

    CFileTransferDlg dlg(TransferSettings{}, scratch_.File("temp"));
    dlg.SetParams(true, true, 9, 1);
    dlg.SetFileList({FromUtf8(file)});
    dlg.SetDestDir(u"/students/temp");
    dlg.SetReceivers({Classroom(hosts_->Address(1)), Classroom(hosts_->Address(2))});
    dlg.SetReceiverNames({u"Tom", u"Ann"});
    {
        NetHosts::Enter in(*hosts_, 0);
        dlg.Start();
    }
    dlg.show();
    Press(&dlg, Qt::Key_Escape);
    Press(&dlg, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.JobRunning());
    ASSERT_EQ(dlg.List()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.List()->topLevelItem(0)->text(0), "Tom");

    // Once Tom's first report is in: keep a picture of the dialog with its block map.
    ASSERT_TRUE(ProcessUntil([&] { return dlg.List()->topLevelItem(0)->text(2) != "0" || !dlg.JobRunning(); }));
    dlg.resize(480, 420);
    dlg.grab().save(QString::fromStdString((Artifacts() / "transfer-dialog.png").string()));

    ASSERT_TRUE(ProcessUntil([&] { return !dlg.JobRunning(); }));
    EXPECT_FALSE(dlg.isVisible()) << "a complete distribution closes the dialog";
    for (int row = 0; row < 2; ++row) EXPECT_EQ(dlg.List()->topLevelItem(row)->text(1), "Success");
    EXPECT_TRUE(fs::exists(scratch_.Path() / "s1" / "lesson.bin"));
}

TEST_F(TransferDialog, StoppingDuringDataMakesStudentsDeleteTheHalfFile) {
    auto r1 = Receiver(1, scratch_.Path() / "s1");
    const std::string file = MakeFile("big.bin", 8 << 20);  // 1024 packets: ten seconds
    CFileTransferDlg dlg(TransferSettings{}, scratch_.File("temp"));
    dlg.SetParams(true, true, 9, 1);
    dlg.SetFileList({FromUtf8(file)});
    dlg.SetDestDir(u"/students/temp");
    dlg.SetReceivers({Classroom(hosts_->Address(1))});
    {
        NetHosts::Enter in(*hosts_, 0);
        dlg.Start();
    }
    dlg.show();
    const fs::path half = scratch_.Path() / "s1" / "big.bin";
    ASSERT_TRUE(ProcessUntil([&] { return dlg.Progress()->value() >= 5; }));
    ASSERT_TRUE(fs::exists(half));
    dlg.OnOK();  // the button
    EXPECT_FALSE(dlg.JobRunning());
    EXPECT_FALSE(dlg.isVisible());
    ASSERT_TRUE(ProcessUntil([&] { return !fs::exists(half); })) << "FT_CANCEL deletes the half-received file";
}

TEST_F(TransferDialog, StoppingWhileAPromptIsOpenEndsTheJob) {
    // A receiver that never answers: after the create-file passes the prompt
    // opens; the dialog is closed from inside it.
    std::string nobody = hosts_->Address(0);
    nobody = nobody.substr(0, nobody.rfind('.')) + ".250";
    const std::string file = MakeFile("a.bin", 10000);
    CFileTransferDlg dlg(TransferSettings::Clamped(8, 1, 1), scratch_.File("temp"));
    dlg.SetParams(true, true, 9, 1);
    dlg.SetFileList({FromUtf8(file)});
    dlg.SetDestDir(u"/students/temp");
    dlg.SetReceivers({Classroom(nobody)});
    dlg.SetReceiverNames({u"Nobody"});
    bool closedInside = false;
    boxes_.SetResponder([&](const win::ScriptedMessageBoxes::Box&) {
        dlg.Close();  // as the controller's close command would, while the box is open
        closedInside = !dlg.JobRunning();
        return win::IDRETRY;
    });
    {
        NetHosts::Enter in(*hosts_, 0);
        dlg.Start();
    }
    dlg.show();
    ASSERT_TRUE(ProcessUntil([&] { return boxes_.Count() > 0; }));
    EXPECT_TRUE(closedInside);
    auto texts = boxes_.Texts();
    EXPECT_NE(texts[0].find(u"Receivers who cannot create file:\nNobody    \n\n\n"), WString::npos);
    EXPECT_EQ(boxes_.Boxes()[0].type & win::MB_TYPEMASK, win::MB_ABORTRETRYIGNORE);
}

TEST_F(TransferDialog, StoppingDuringABlockedConnectReturnsAtOnce) {
    // Host 1 drops every connection attempt: the collection's connect waits.
    ASSERT_EQ(hosts_->Exec(1, "nft add table inet lx && nft 'add chain inet lx in { type filter hook input priority 0; }' "
                              "&& nft add rule inet lx in tcp dport 5555 drop"),
              0);
    CFileTransferDlg dlg(TransferSettings{}, scratch_.File("temp"));
    dlg.SetParams(true, false, 9, 0);
    dlg.SetFileList({u"/home/tom/rec.wav"});
    dlg.SetDestDir(FromUtf8(scratch_.File("collected")));
    dlg.SetReceivers({Classroom(hosts_->Address(1))});
    dlg.SetReceiverNames({u"Tom"});
    {
        NetHosts::Enter in(*hosts_, 0);
        dlg.Start();
    }
    dlg.show();
    ASSERT_TRUE(ProcessUntil([&] { return dlg.List()->topLevelItem(0)->text(1) == "doing...."; }));
    const auto begin = Clock::now();
    dlg.OnOK();
    // Well before the 5-second connect time-out would have let it go.
    EXPECT_LT(Clock::now() - begin, 4s);
    EXPECT_FALSE(dlg.JobRunning());
}

TEST_F(TransferDialog, AStudentDialogHidesTheListAndTheButton) {
    CFileTransferDlg dlg(TransferSettings{}, scratch_.File("temp"));
    dlg.SetParams(false, false, 9, 1);
    {
        NetHosts::Enter in(*hosts_, 1);
        dlg.Start();
    }
    dlg.show();
    EXPECT_FALSE(dlg.List()->isVisible());
    EXPECT_TRUE(dlg.JobRunning());
    dlg.Close();
    EXPECT_FALSE(dlg.JobRunning());

    CFileTransferDlg teacher(TransferSettings{}, scratch_.File("temp"));
    teacher.SetParams(true, true, 9, 1);
    teacher.Start();  // no files, no receivers: closes at once
    EXPECT_FALSE(teacher.JobRunning());
}

}  // namespace
