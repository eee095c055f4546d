/*
 * Implements the message-box service. Show takes one of three paths: when no screen is visible it
 * prints the box to standard error and returns the type's default button; on the main thread it
 * shows a QMessageBox directly; from another thread it passes a BoxRequest by pointer through a
 * blocking SendMessageEx to target_, whose handler runs ShowOnMainThread. ShowOnMainThread turns
 * the Windows-style type flags into an icon, buttons and a default button, then maps the clicked
 * button back to its id.
 */
#include "platform/widgets/QtMessageBoxService.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/widgets/QtText.h"

namespace {

// The views borrow the caller's strings; they stay valid because the asking thread waits inside
// Show until the box is answered.
struct BoxRequest {
    HWND owner;
    WStringView text;
    WStringView caption;
    UINT type;
};

// Ids without a standard Qt button map to NoButton.
QMessageBox::StandardButton StandardButtonOf(int id) {
    switch (id) {
        case win::IDOK: return QMessageBox::Ok;
        case win::IDCANCEL: return QMessageBox::Cancel;
        case win::IDABORT: return QMessageBox::Abort;
        case win::IDRETRY: return QMessageBox::Retry;
        case win::IDIGNORE: return QMessageBox::Ignore;
        case win::IDYES: return QMessageBox::Yes;
        case win::IDNO: return QMessageBox::No;
        default: return QMessageBox::NoButton;
    }
}

// Only the icon bits of the type are looked at; any other icon value gives no icon.
QMessageBox::Icon IconOf(UINT type) {
    switch (type & win::MB_ICONMASK) {
        case win::MB_ICONERROR: return QMessageBox::Critical;
        case win::MB_ICONQUESTION: return QMessageBox::Question;
        case win::MB_ICONWARNING: return QMessageBox::Warning;
        case win::MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// The answer of a box closed without a button (Escape where Qt allows it).
int DismissedAnswer(const std::vector<int>& ids) {
    // Cancel is preferred, then No, then Abort, and otherwise the first button; for example, a
    // Yes/No box closed with Escape answers IDNO. ids must not be empty.
    for (int id : {win::IDCANCEL, win::IDNO, win::IDABORT})
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) return id;
    return ids.front();
}

// The offscreen and minimal platforms draw nowhere, so they count as having no screen.
bool ScreenIsVisible() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    return QGuiApplication::primaryScreen() != nullptr;
}

const char* ButtonName(int id) {
    switch (id) {
        case win::IDOK: return "OK";
        case win::IDCANCEL: return "Cancel";
        case win::IDABORT: return "Abort";
        case win::IDRETRY: return "Retry";
        case win::IDIGNORE: return "Ignore";
        case win::IDYES: return "Yes";
        case win::IDNO: return "No";
        default: return "?";
    }
}

}  // namespace

// visible_ is fixed here for the service's lifetime. The target's handler reads lParam as the
// BoxRequest that Show sent.
QtMessageBoxService::QtMessageBoxService(Screen screen)
    : visible_(screen == Screen::Detect ? ScreenIsVisible() : screen == Screen::Visible),
      target_([this](UINT, WPARAM, LPARAM lParam) -> LRESULT {
          const auto* request = reinterpret_cast<const BoxRequest*>(lParam);
          return ShowOnMainThread(request->owner, request->text, request->caption, request->type);
      }) {}

QtMessageBoxService::~QtMessageBoxService() {
    target_.Close();  // releases threads still waiting for a box
    // The service uninstalls itself only when it is the current one, so a service installed later
    // is left in place.
    if (&win::MessageBoxService::Current() == this) win::MessageBoxService::Install(nullptr);
}

void QtMessageBoxService::SetOwnerResolver(OwnerResolver resolver) { resolver_ = std::move(resolver); }

int QtMessageBoxService::AnswerWithoutScreen(WStringView text, WStringView caption, UINT type) {
    // Prints "caption: text [OK]" style lines and answers with the type's default button without
    // waiting.
    const int answer = win::DefaultButton(type);
    const QByteArray line = (ToQString(caption) + QStringLiteral(": ") + ToQString(text)).toUtf8();
    std::fprintf(stderr, "[message box] %s [%s]\n", line.constData(), ButtonName(answer));
    std::fflush(stderr);
    return answer;
}

int QtMessageBoxService::Show(HWND owner, WStringView text, WStringView caption, UINT type) {
    if (!visible_) return AnswerWithoutScreen(text, caption, type);
    if (win::IsMainThread()) return ShowOnMainThread(owner, text, caption, type);
    BoxRequest request{owner, text, caption, type};
    LRESULT answer = 0;
    // An unhandled send, such as after target_ was closed, answers 0.
    if (win::SendMessageEx(target_.Hwnd(), WM_USER, 0, reinterpret_cast<LPARAM>(&request), &answer) !=
        win::SendResult::Handled)
        return 0;
    return static_cast<int>(answer);
}

int QtMessageBoxService::ShowOnMainThread(HWND owner, WStringView text, WStringView caption, UINT type) {
    // The resolver is only asked for a non-null owner; with no owner, or no resolver, the box has
    // no parent.
    QWidget* parent = resolver_ && owner ? resolver_(owner) : nullptr;
    QMessageBox box(IconOf(type), ToQString(caption), ToQString(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);  // texts may come from peers: never markup

    const std::vector<int> ids = win::ButtonsOf(type);
    std::vector<std::pair<QPushButton*, int>> buttons;
    for (int id : ids) buttons.emplace_back(box.addButton(StandardButtonOf(id)), id);
    // The default-button bits are shifted down to a button index; for example, 0x200 in those bits
    // gives index 2, the third button. An index beyond the buttons leaves Qt's own choice.
    const std::size_t defaultIndex = (type & win::MB_DEFMASK) >> 8;
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex].first);

    box.exec();
    // clickedButton is null when the box is closed without a button, and that falls through to
    // DismissedAnswer.
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, id] : buttons)
        if (button == clicked) return id;
    return DismissedAnswer(ids);
}
