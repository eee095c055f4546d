// "Change language style": the teacher picks one of the installed languages
// (a sorted, editable list of display names). It opens on the current
// language (Default of [Language] in language.ini); a current language that
// is not in the list shows its own name. Esc and Enter do not close it; the
// OK button and the close box do. m_strLanguage holds the chosen text.
#pragma once
#include <QDialog>
#include <string>

#include "platform/base/Text.h"

class QComboBox;
class LanguageList;

class CLangStyleDlg : public QDialog {
public:
    CLangStyleDlg(const LanguageList& languages, std::string languageIni, QWidget* parent = nullptr);

    WString m_strLanguage;
    QComboBox* Combo() const { return combo_; }
    void PressOk();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QComboBox* combo_;
};
