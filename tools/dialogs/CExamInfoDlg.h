// Asks for the teacher's name and the examination's name that head an exam
// report. Enter in either box confirms the dialog (once); Cancel and Escape
// leave the caller's values alone. The caller reads the two members after
// exec() returned Accepted.
#pragma once
#include <QDialog>

#include "platform/base/Text.h"

class QLineEdit;

class CExamInfoDlg final : public QDialog {
public:
    static constexpr int kExamNameId = 1206;
    static constexpr int kTeacherNameId = 1243;

    explicit CExamInfoDlg(QWidget* parent = nullptr);

    WString m_strExamName;
    WString m_strTeacherName;

    void accept() override;

private:
    QLineEdit* teacher_ = nullptr;
    QLineEdit* exam_ = nullptr;
};
