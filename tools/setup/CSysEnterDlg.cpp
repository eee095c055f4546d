/*
 * Builds the password dialog and checks an entry against SysEnter in [Setting] of the given ini
 * file. accept is routed through PressOk, so Enter and the OK button both run the check, and only
 * a match closes the dialog with Accepted.
 */
#include "tools/setup/CSysEnterDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ini/Profile.h"
#include "platform/win/Messages.h"
#include "tools/setup/Tr.h"

CSysEnterDlg::CSysEnterDlg(std::string dllIni, QWidget* parent)
    : QDialog(parent), dllIni_(std::move(dllIni)), edit_(new QLineEdit) {
    setWindowTitle(Tr(u"System setting"));
    auto* group = new QGroupBox(Tr(u"System setting"));
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(new QLabel(Tr(u"Input password please:")));
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setMaxLength(kMaxChars);
    inner->addWidget(edit_);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(Tr(u"Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Tr(u"Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { PressOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    m_strPassword.clear();
    edit_->clear();
    edit_->setFocus();
}

bool CSysEnterDlg::PressOk() {
    // The typed text is cut to kMaxChars characters, and the stored value is read with the same
    // limit; a missing key reads as the empty string.
    m_strPassword = FromQString(edit_->text().left(kMaxChars));
    const WString stored = ini::ReadString(dllIni_, u"Setting", u"SysEnter", u"", kMaxChars);
    // The comparison is exact, so letter case matters.
    if (stored != m_strPassword) {
        win::MessageBox(0, GetLangString(u"Password error! Please input again!"), u"", win::MB_OK | win::MB_ICONERROR);
        // A failed entry is wiped from both the member and the field, and returning false keeps
        // the dialog open for another try.
        m_strPassword.clear();
        edit_->clear();
        return false;
    }
    done(QDialog::Accepted);
    return true;
}
