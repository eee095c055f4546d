// Qt message boxes: the buttons, icon and default button of the type flags,
// the answer of the clicked button, and boxes asked for by worker threads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "platform/widgets/QtMessageBoxService.h"
#include "platform/widgets/QtText.h"
#include "platform/win/MessageQueue.h"

using namespace win;
using namespace std::chrono_literals;

namespace {

// A snapshot of what a message box displayed, filled in just before the box is clicked.
struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool plainText = false;
};

// Waits for the next message box, notes what it shows and clicks `click`.
class BoxClicker {
public:
    // The 5 ms timer keeps firing inside the modal loop that Show runs, which is how the clicker
    // acts while Show blocks.
    explicit BoxClicker(QMessageBox::StandardButton click) : click_(click) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    SeenBox seen;
    bool clicked = false;

private:
    void Poll() {
        // Polling waits until a QMessageBox is the active modal widget; the clicked flag ensures
        // only one snapshot and one click per clicker.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || clicked) return;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons()) seen.buttons.push_back(box->standardButton(b));
        // The buttons are sorted so the comparison does not depend on layout order; the expected
        // list is sorted the same way.
        std::sort(seen.buttons.begin(), seen.buttons.end());
        if (box->defaultButton()) seen.defaultButton = box->standardButton(box->defaultButton());
        seen.plainText = box->textFormat() == Qt::PlainText;
        clicked = true;
        timer_.stop();
        // The button for click_ must be on the box; clicking it ends the modal loop, and Show
        // returns the matching answer.
        box->button(click_)->click();
    }
    QMessageBox::StandardButton click_;
    QTimer timer_;
};

}  // namespace

TEST(QtMessageBoxService, ShowsTheButtonsAndIconOfTheTypeAndAnswersTheClick) {
    using B = QMessageBox::StandardButton;
    struct Case {
        UINT type;
        QList<B> buttons;  // in Qt's enum order
        QMessageBox::Icon icon;
        B defaultButton;
        B click;
        int answer;
    };
    // Each row maps type flags to buttons, icon and default button. MB_DEFBUTTON2 picks the second
    // button (No) and MB_DEFBUTTON3 the third (Ignore); with neither, the first button is the
    // default. MB_ICONSTOP and MB_ICONERROR both give Critical.
    const Case cases[] = {
        {MB_OK, {B::Ok}, QMessageBox::NoIcon, B::Ok, B::Ok, IDOK},
        {MB_OKCANCEL | MB_ICONINFORMATION, {B::Ok, B::Cancel}, QMessageBox::Information, B::Ok, B::Cancel,
         IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {B::Yes, B::No}, QMessageBox::Question, B::No, B::Yes, IDYES},
        {MB_YESNOCANCEL | MB_ICONWARNING, {B::Yes, B::No, B::Cancel}, QMessageBox::Warning, B::Yes, B::No, IDNO},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON3, {B::Abort, B::Retry, B::Ignore},
         QMessageBox::Critical, B::Ignore, B::Retry, IDRETRY},
        {MB_RETRYCANCEL | MB_ICONSTOP, {B::Retry, B::Cancel}, QMessageBox::Critical, B::Retry, B::Cancel, IDCANCEL},
    };
    QtMessageBoxService service(QtMessageBoxService::Screen::Visible);
    for (const Case& c : cases) {
        // A fresh clicker is made before each Show, because Show does not return until a box is
        // clicked.
        BoxClicker clicker(c.click);
        const int answer = service.Show(0, u"Not enough disk space,Save Failed!", u"Save Failed", c.type);
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        ASSERT_TRUE(clicker.clicked);
        EXPECT_EQ(answer, c.answer);
        QList<B> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(clicker.seen.buttons, expected);
        EXPECT_EQ(clicker.seen.icon, c.icon);
        EXPECT_EQ(clicker.seen.defaultButton, c.defaultButton);
        EXPECT_EQ(clicker.seen.text, QString("Not enough disk space,Save Failed!"));
        EXPECT_EQ(clicker.seen.title, QString("Save Failed"));
        // The text must be shown as plain text, so markup in it is not interpreted.
        EXPECT_TRUE(clicker.seen.plainText);
    }
}

TEST(QtMessageBoxService, InstalledServiceShowsBoxesOfWorkerThreadsOnTheMainThread) {
    QtMessageBoxService service(QtMessageBoxService::Screen::Visible);
    // Installing routes the free MessageBox function to this service until Install(nullptr)
    // restores the default.
    MessageBoxService::Install(&service);
    BoxClicker clicker(QMessageBox::No);
    Event done(true, false);
    int answer = 0;
    std::thread worker([&] {
        answer = MessageBox(0, u"Do you want to reclaim media file?", u"", MB_YESNO);
        done.Set();
    });
    // The worker's box is shown by the main thread, so the main thread must dispatch messages
    // while it waits, here for up to 10 s.
    EXPECT_TRUE(WaitForObjectWithMessageLoop(done, 5, 10s));
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(clicker.seen.text, QString("Do you want to reclaim media file?"));
    MessageBoxService::Install(nullptr);
}

TEST(QtMessageBoxService, ClosingTheServiceReleasesAWaitingWorker) {
    auto service = std::make_unique<QtMessageBoxService>(QtMessageBoxService::Screen::Visible);
    QtMessageBoxService* asked = service.get();
    Event done(true, false);
    int answer = -1;
    std::thread worker([&] {
        answer = asked->Show(0, u"text", u"", MB_OK);
        done.Set();
    });
    // The main thread does not pump, so the box never opens: wait until the
    // worker's request is queued, then close the service.
    while (detail::MessageQueue::Instance().PendingCount() == 0) std::this_thread::sleep_for(1ms);
    service.reset();
    EXPECT_TRUE(done.Wait(10s));
    worker.join();
    // A box closed with its service before it opened answers 0.
    EXPECT_EQ(answer, 0);
}

TEST(QtMessageBoxService, WithoutAVisibleScreenWritesTheTextAndTakesTheDefaultAnswer) {
    // The test runs on the offscreen platform: detection finds no visible screen.
    QtMessageBoxService detected;
    // The default constructor detects the screen, and the offscreen platform counts as not
    // visible.
    EXPECT_FALSE(detected.ShowsBoxes());
    struct Case {
        UINT type;
        int answer;
        const char* shown;
    };
    // Without a screen, the answer is the default button set by MB_DEFBUTTON; for MB_OKCANCEL,
    // MB_DEFBUTTON3 names no button, so the first, OK, is taken.
    const Case cases[] = {
        {MB_OK | MB_ICONWARNING, IDOK, "[OK]"},
        {MB_YESNO | MB_DEFBUTTON2, IDNO, "[No]"},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, "[Cancel]"},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK, "[OK]"},  // no third button: the first
    };
    MessageBoxService::Install(&detected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The text goes to stderr as "caption: text", followed by the default button's label in
        // brackets.
        testing::internal::CaptureStderr();
        int answer = -1;
        // From a worker too: nothing waits for the main thread.
        std::thread([&] { answer = MessageBox(0, u"Cannot find audio card!", u"Voxlore", c.type); }).join();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_NE(err.find("Voxlore: Cannot find audio card!"), std::string::npos) << err;
        EXPECT_NE(err.find(c.shown), std::string::npos) << err;
    }
    MessageBoxService::Install(nullptr);
}
