// The main dialog's six text controls: their layout and colours from the
// skin, and the chat between teacher and students.
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/ini/Profile.h"
#include "platform/widgets/QtText.h"
#include "station/app/CStationDlg.h"
#include "station/protocol/TextBlocks.h"
#include "ui/colors/SkinColors.h"
#include "ui/skin/SkinPanel.h"
#include "ui/skin/SkinTypes.h"
#include "ui/status/WorkStateLed.h"

namespace {

// The value that marks a missing key. LayoutLabels also uses it when there is no skin file at all,
// so every control is then hidden.
constexpr const char16_t* kNotFound = u"NotFound!";

using skin::ScanInts;

// An "R G B" text with each component clamped to 0..255; missing ones from def.
QColor ReadColour(const std::string& skinIni, WStringView key, WStringView def) {
    // Up to three numbers are read; any missing ones come from the same place in def. For example,
    // "200 10" with default "0 0 0" gives 200 10 0. Each default passed here has all three
    // numbers.
    std::vector<int> v = ScanInts(ini::ReadString(skinIni, u"Color", key, def, 64), 3);
    const std::vector<int> d = ScanInts(def, 3);
    while (v.size() < 3) v.push_back(d[v.size()]);
    // Out-of-range parts are clamped rather than rejected: "300 -5 90" gives 255 0 90.
    return QColor(std::clamp(v[0], 0, 255), std::clamp(v[1], 0, 255), std::clamp(v[2], 0, 255));
}

// Both colours are set on the edit, window and button roles, so one call fits line edits, plain
// text edits and labels alike.
void SetColours(QWidget* control, const QColor& background, const QColor& text) {
    QPalette palette = control->palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) palette.setColor(role, background);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) palette.setColor(role, text);
    control->setPalette(palette);
    // Without this a label would not paint its Window colour and would show the dialog's skin
    // through it.
    control->setAutoFillBackground(true);
}

// Used for QLineEdit, which has setFrame. Plain text edits pick the exact non-template overload
// below instead.
template <typename Edit>
void MakeFlat(Edit* edit) {
    edit->setFrame(false);
}

// QPlainTextEdit has no setFrame, so its frame shape is cleared instead.
void MakeFlat(QPlainTextEdit* edit) { edit->setFrameShape(QFrame::NoFrame); }

}  // namespace

// Every control starts hidden, and only LayoutLabels shows the ones the skin places. The enter
// label is a QLabel with no frame, so it is not flattened.
void CStationDlg::CreateControls() {
    speedStatus_ = new QLineEdit(this);
    speedStatus_->setReadOnly(true);
    speedStatus_->setObjectName(QStringLiteral("SpeedStatus"));
    enterLabel_ = new QLabel(this);
    enterLabel_->setObjectName(QStringLiteral("EnterLabel"));
    chatHistoryEdit_ = new QPlainTextEdit(this);
    chatHistoryEdit_->setReadOnly(true);
    chatHistoryEdit_->setObjectName(QStringLiteral("ChatHistory"));
    chatInput_ = new QLineEdit(this);
    // SendChatMessage cuts the text to the same limit, so text set by code cannot exceed it
    // either.
    chatInput_->setMaxLength(kMaxChatInput);
    chatInput_->setObjectName(QStringLiteral("ChatInput"));
    // Lets eventFilter catch Enter in the chat input and send the line.
    chatInput_->installEventFilter(this);
    syncText_ = new QPlainTextEdit(this);
    syncText_->setReadOnly(true);
    syncText_->setObjectName(QStringLiteral("SyncText"));
    question_ = new QPlainTextEdit(this);
    question_->setReadOnly(true);
    question_->setObjectName(QStringLiteral("Question"));
    MakeFlat(speedStatus_);
    MakeFlat(chatInput_);
    MakeFlat(chatHistoryEdit_);
    MakeFlat(syncText_);
    MakeFlat(question_);
    for (QWidget* w : std::initializer_list<QWidget*>{speedStatus_, enterLabel_, chatHistoryEdit_, chatInput_, syncText_,
                                                      question_})
        w->hide();
}

QWidget* CStationDlg::SpeedStatus() const { return speedStatus_; }
QWidget* CStationDlg::EnterLabel() const { return enterLabel_; }
QWidget* CStationDlg::ChatHistoryControl() const { return chatHistoryEdit_; }
QWidget* CStationDlg::SyncTextControl() const { return syncText_; }
QWidget* CStationDlg::QuestionControl() const { return question_; }

void CStationDlg::SetSyncText(WStringView text) { syncText_->setPlainText(ToQString(text)); }
void CStationDlg::SetQuestionText(WStringView text) { question_->setPlainText(ToQString(text)); }
void CStationDlg::SetPlayRateText(WStringView text) { speedStatus_->setText(ToQString(text)); }
void CStationDlg::ClearSyncText() { syncText_->clear(); }
void CStationDlg::ClearPlayRateLabel() { speedStatus_->clear(); }

// Places each control from the skin's [ExternControl] rectangle and colours it. A control whose
// key is missing is hidden.
void CStationDlg::LayoutLabels() {
    const CSkinPanel* panel = machine_ ? machine_->SkinPanel() : nullptr;
    // Without a controller or skin panel the path stays empty, and every control is hidden.
    const std::string skinIni = panel != nullptr ? panel->IniPath() : std::string();

    struct Placed {
        QWidget* control;
        const char16_t* key;
    };
    const Placed controls[] = {
        {syncText_, u"CLabel_SyncText"},       {question_, u"CLabel_Question"},
        {chatHistoryEdit_, u"CLabel_AllMessage"}, {enterLabel_, u"CLabel_Enter"},
        {chatInput_, u"CLabel_Message"},       {speedStatus_, u"CLabel_SpeedStatus"},
    };
    for (const Placed& c : controls) {
        const WString value =
            skinIni.empty() ? WString(kNotFound) : ini::ReadString(skinIni, u"ExternControl", c.key, kNotFound, 64);
        if (value == kNotFound) {
            c.control->hide();
            continue;
        }
        // The value holds two corners, "left top right bottom". "10 20 110 60" gives a control at
        // 10,20 that is 100 by 40. Missing numbers count as 0, and reversed corners give zero size
        // rather than a negative one.
        std::vector<int> r = ScanInts(value, 4);
        r.resize(4, 0);
        c.control->setGeometry(r[0], r[1], std::max(0, r[2] - r[0]), std::max(0, r[3] - r[1]));
        c.control->show();
        c.control->raise();
        c.control->update();

        // The chat input and the enter label share the chat colours. Only the speed status reads
        // its colours from the skin file, defaulting to white text on black.
        if (c.control == syncText_)
            SetColours(syncText_, ToQColor(g_SkinColors.TextWindowBK), ToQColor(g_SkinColors.TextWindow));
        else if (c.control == question_)
            SetColours(question_, ToQColor(g_SkinColors.ExamWindowBK), ToQColor(g_SkinColors.ExamWindow));
        else if (c.control == chatHistoryEdit_)
            SetColours(chatHistoryEdit_, ToQColor(g_SkinColors.ChatLogsWindowBK), ToQColor(g_SkinColors.ChatLogsWindow));
        else if (c.control == enterLabel_)
            SetColours(enterLabel_, ToQColor(g_SkinColors.ChatWindowBK), ToQColor(g_SkinColors.ChatWindow));
        else if (c.control == chatInput_)
            SetColours(chatInput_, ToQColor(g_SkinColors.ChatWindowBK), ToQColor(g_SkinColors.ChatWindow));
        else if (c.control == speedStatus_)
            SetColours(speedStatus_, ReadColour(skinIni, u"CLabel_SpeedStatusBackColor", u"0 0 0"),
                       ReadColour(skinIni, u"CLabel_SpeedStatusTextColor", u"255 255 255"));
    }
    // The label text is set even when the skin hides the label.
    enterLabel_->setText(ToQString(GetLangString(u"Enter:")));
}

// Used after a skin change: new rectangles, new status fonts, and the chat scrolled back to its
// end because its size may have changed.
void CStationDlg::RelayoutLabels() {
    LayoutLabels();
    if (CWorkStateLed* status = machine_->StatusPanel()) status->CreateFonts();
    ScrollChatToEnd();
}

// ---- chat

bool CStationDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chatInput_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendChatMessage();
            return true;  // Enter sends; it never reaches the dialog
        }
    }
    return CSkinWindow::eventFilter(watched, event);
}

void CStationDlg::SendChatMessage() {
    // Empty input is ignored; nothing is sent or added to the history.
    const WString input = FromQString(chatInput_->text()).substr(0, kMaxChatInput);
    if (input.empty()) return;
    CLessonCtrl& lesson = machine_->LessonCtrl();
    // The teacher's lines carry a fixed prefix; a student's carry its display name.
    WString line = machine_->GetRole() == Role::Teacher ? WString(u"Teacher: ") : lesson.DisplayName() + u": ";
    line += input;
    // Lines are ended with CR LF; ShowChatHistory drops the CR before display.
    line += u"\r\n";

    classroom::ChatBlock block;
    block.address = lesson.OwnAddress();
    // Only the sent copy is cut to one character less than the block holds; the local history
    // keeps the whole line.
    block.line = line.substr(0, classroom::ChatBlock::kTextChars - 1);
    lesson.SendChat(block);

    chatHistory_ += line;
    chatInput_->clear();
    ShowChatHistory();
}

// Lines from others are appended exactly as received; no line end is added here.
void CStationDlg::AppendChatMessage(WStringView line) {
    chatHistory_ += line;
    ShowChatHistory();
}

// Drops every CR, so "a\r\nb" shows as two lines without stray characters.
void CStationDlg::ShowChatHistory() {
    WString shown;
    shown.reserve(chatHistory_.size());
    for (char16_t c : chatHistory_)
        if (c != u'\r') shown.push_back(c);
    chatHistoryEdit_->setPlainText(ToQString(shown));
    ScrollChatToEnd();
}

void CStationDlg::ScrollChatToEnd() {
    QScrollBar* bar = chatHistoryEdit_->verticalScrollBar();
    bar->setValue(bar->maximum());
}
