/*
 * Builds the exam-information dialog: a framed prompt over two labelled line edits for the teacher
 * and the examination, then OK and Cancel. The prompt and labels come through the language table,
 * but the buttons do not. accept copies both texts into the public members, so a caller reads them
 * only after the dialog closed with Accepted.
 */
#include "tools/dialogs/CExamInfoDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/widgets/QtText.h"
#include "station/common/Translation.h"

namespace {

QString Tr(WStringView english) { return ToQString(GetLangString(english)); }

}  // namespace

CExamInfoDlg::CExamInfoDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Tr(u"Examination information"));
    auto* frame = new QGroupBox(this);
    auto* prompt = new QLabel(Tr(u"Please input the teacher name and the name of the examination:"), frame);
    // Each control's object name is its numeric id, and the two edits use the class's id
    // constants.
    prompt->setObjectName(QStringLiteral("1202"));
    prompt->setWordWrap(true);
    teacher_ = new QLineEdit(frame);
    teacher_->setObjectName(QString::number(kTeacherNameId));
    exam_ = new QLineEdit(frame);
    exam_->setObjectName(QString::number(kExamNameId));
    auto* teacherLabel = new QLabel(Tr(u"Teacher name:"), frame);
    teacherLabel->setObjectName(QStringLiteral("1246"));
    auto* examLabel = new QLabel(Tr(u"Examination name:"), frame);
    examLabel->setObjectName(QStringLiteral("1204"));
    auto* fields = new QFormLayout;
    fields->addRow(teacherLabel, teacher_);
    fields->addRow(examLabel, exam_);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(prompt);
    frameLayout->addLayout(fields);

    // The resource's own button texts, not translated.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    // As the default button, OK is pressed by Enter in either line edit.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    // Cancel never becomes the default when it takes focus, so Enter still means OK.
    cancel->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buttons);
    resize(480, 260);
    // Typing starts in the teacher box.
    teacher_->setFocus();
}

void CExamInfoDlg::accept() {
    // An Accepted, hidden dialog has already stored its texts; a second accept returns here
    // without reading the edits again or closing again.
    if (result() == Accepted && !isVisible()) return;  // already confirmed
    // The members change only on this path; reject leaves the caller's values as they were.
    m_strTeacherName = FromQString(teacher_->text());
    m_strExamName = FromQString(exam_->text());
    QDialog::accept();
}
