/*
 * Builds a language picker: an editable combo of the languages' display names, sorted, that opens
 * on the language stored under Default in [Language] of the given ini file. PressOk copies the
 * combo's text, chosen or typed, into m_strLanguage and accepts the dialog.
 */
#include "tools/setup/CLangStyleDlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ini/Profile.h"
#include "tools/setup/Tr.h"

CLangStyleDlg::CLangStyleDlg(const LanguageList& languages, std::string languageIni, QWidget* parent)
    : QDialog(parent), combo_(new QComboBox) {
    setWindowTitle(Tr(u"Change language style"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr(u"Select Langugage Type:")));
    combo_->setEditable(true);
    // NoInsert keeps typed text out of the list, so a typed name reaches m_strLanguage only
    // through currentText.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(combo_);
    auto* ok = new QPushButton(Tr(u"OK"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { PressOk(); });
    layout->addWidget(ok);

    QStringList names;
    for (std::size_t i = 0; i < languages.Size(); ++i) names << ToQString(languages.At(i).DisplayName());
    names.sort();
    combo_->clear();
    combo_->addItems(names);

    const WString current = ini::ReadString(languageIni, u"Language", u"Default", u"", 260);
    if (current.empty()) {
        combo_->setCurrentIndex(0);
        return;
    }
    // The stored value is a language name, not a display name, so it is mapped to its entry first.
    // An unknown name is shown as it stands, as edit text when no item matches.
    const int entry = languages.FindByLanguageName(current);
    const QString shown = entry >= 0 ? ToQString(languages.At(static_cast<std::size_t>(entry)).DisplayName()) : ToQString(current);
    const int item = combo_->findText(shown);
    if (item >= 0) {
        combo_->setCurrentIndex(item);
    } else {
        combo_->setEditText(shown);
    }
}

void CLangStyleDlg::PressOk() {
    m_strLanguage = FromQString(combo_->currentText());
    done(QDialog::Accepted);
}

void CLangStyleDlg::keyPressEvent(QKeyEvent* event) {
    // Esc and Enter are swallowed: only OK and the close box end the dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}
