// Guards the system-setup sheet: asks for the password and compares it
// exactly (letter case counts) with SysEnter of [Setting] in dll.ini (at
// most 31 characters take part). A wrong entry shows "Password error!
// Please input again!", clears the field and keeps the dialog open; there
// is no limit on attempts. A missing key is the empty password.
#pragma once
#include <QDialog>
#include <string>

#include "platform/base/Text.h"

class QLineEdit;

class CSysEnterDlg : public QDialog {
public:
    static constexpr int kMaxChars = 32;

    explicit CSysEnterDlg(std::string dllIni, QWidget* parent = nullptr);

    WString m_strPassword;
    QLineEdit* Edit() const { return edit_; }
    // What OK does: true when the dialog ended with OK.
    bool PressOk();

    void accept() override { PressOk(); }

private:
    std::string dllIni_;
    QLineEdit* edit_;
};
