// The school information page: the school or company name printed in exam
// reports (per language, CurrentSchoolCompanyName in the current language's
// section of language.ini) and the setup password SysEnter, entered twice.
// Both are read when the page is constructed; the password shows stored and
// confirmed. OK refuses a password longer than 8 characters (the page stays
// open). Save writes a non-empty, changed school name, and the password only
// when both entries are exactly equal; otherwise "Input Password Error!" and
// the stored password stays. The password stays in clear text in dll.ini.
#pragma once
#include <QLineEdit>

#include "tools/setup/CSetupPage.h"
#include "tools/setup/SetupContext.h"

class CSchoolInfoPage : public CSetupPage {
public:
    static constexpr int kMaxPassword = 8;

    explicit CSchoolInfoPage(const SetupContext& context, QWidget* parent = nullptr);

    QString Caption() const override;
    void OnInitDialog() override;
    bool Validate() override;
    void OnOK() override;
    void Save() override;
    // The typed setup password becomes the start of both fields.
    void SetPassword(WStringView password);

    WString m_strSchoolName;
    WString m_strPassword;
    WString m_strConfirm;
    QLineEdit* SchoolEdit() const { return school_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QLineEdit* ConfirmEdit() const { return confirm_; }

private:
    SetupContext context_;
    WString language_;
    WString readSchool_;
    WString readPassword_;
    QLineEdit* school_;
    QLineEdit* password_;
    QLineEdit* confirm_;
};
