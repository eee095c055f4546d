/*
 * Edits the school or company name, kept per language in language.ini, and the setup password
 * SysEnter in dll.ini. The constructor reads both and fills the password and its confirmation with
 * the stored password. OnInitDialog puts the members into the edits, Validate checks the lengths,
 * OnOK copies the edits back, and Save writes what changed.
 */
#include "tools/setup/CSchoolInfoPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ini/Profile.h"
#include "platform/win/Messages.h"
#include "tools/setup/Tr.h"

CSchoolInfoPage::CSchoolInfoPage(const SetupContext& context, QWidget* parent)
    : CSetupPage(parent), context_(context), school_(new QLineEdit), password_(new QLineEdit), confirm_(new QLineEdit) {
    // The language is taken once, so Save writes to the same section the name was read from.
    language_ = context_.CurrentLanguage();
    readSchool_ = ini::ReadString(context_.languageIni, language_, u"CurrentSchoolCompanyName", u"", 260);
    readPassword_ = ini::ReadString(context_.dllIni, u"Setting", u"SysEnter", u"", 260);
    m_strSchoolName = readSchool_;
    m_strPassword = readPassword_;
    m_strConfirm = readPassword_;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr(u"Registered school/Company Full Name:(Name will be shown in exam report)")));
    layout->addWidget(school_);
    auto* group = new QGroupBox(Tr(u"Change password of system setup"));
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(new QLabel(Tr(u"Password:")));
    password_->setEchoMode(QLineEdit::Password);
    inner->addWidget(password_);
    inner->addWidget(new QLabel(Tr(u"Comfirm password:")));
    confirm_->setEchoMode(QLineEdit::Password);
    inner->addWidget(confirm_);
    layout->addWidget(group);
    layout->addStretch(1);
}

QString CSchoolInfoPage::Caption() const { return Tr(u"School information"); }

void CSchoolInfoPage::SetPassword(WStringView password) {
    m_strPassword = WString(password);
    m_strConfirm = WString(password);
    // Before the page is initialised, only the members change; OnInitDialog copies them into the
    // edits later.
    if (IsInitialized()) {
        password_->setText(ToQString(m_strPassword));
        confirm_->setText(ToQString(m_strConfirm));
    }
}

void CSchoolInfoPage::OnInitDialog() {
    school_->setText(ToQString(m_strSchoolName));
    password_->setText(ToQString(m_strPassword));
    confirm_->setText(ToQString(m_strConfirm));
}

bool CSchoolInfoPage::Validate() {
    for (QLineEdit* edit : {password_, confirm_}) {
        // Length is counted in UTF-16 units of the edit text. The first field that is too long
        // gets the focus, and the sheet stays open on this page.
        if (edit->text().size() > kMaxPassword) {
            win::MessageBox(0, FormatW("Enter no more than %d characters.", kMaxPassword), u"", win::MB_OK | win::MB_ICONEXCLAMATION);
            edit->setFocus();
            return false;
        }
    }
    return true;
}

void CSchoolInfoPage::OnOK() {
    m_strSchoolName = FromQString(school_->text());
    m_strPassword = FromQString(password_->text());
    m_strConfirm = FromQString(confirm_->text());
}

void CSchoolInfoPage::Save() {
    // The school name is saved before the password check, so a mismatch still stores a changed
    // name; an empty name is never written.
    if (!m_strSchoolName.empty()) {
        setup::WriteIfChanged(context_.languageIni, language_, u"CurrentSchoolCompanyName", readSchool_, m_strSchoolName);
    }
    if (m_strPassword != m_strConfirm) {
        win::MessageBox(0, GetLangString(u"Input Password Error!"), GetLangString(u"Password Error"),
                        win::MB_OK | win::MB_ICONERROR);
        return;
    }
    setup::WriteIfChanged(context_.dllIni, u"Setting", u"SysEnter", readPassword_, m_strPassword);
}
