/*
 * Builds the setup sheet as a tabbed dialog with OK and Cancel, initialising each page the first
 * time it becomes current after the sheet is shown. OK runs three passes over the pages: Validate
 * on initialised pages, OnOK on initialised pages, then Save on all of them. Cancel only closes
 * the dialog, and ok_ records which button ended it.
 */
#include "tools/setup/CSetupSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/widgets/QtText.h"
#include "station/common/Translation.h"

CSetupSheet::CSetupSheet(const QString& title, QWidget* parent) : QDialog(parent), tabs_(new QTabWidget(this)) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ToQString(GetLangString(u"OK")), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(ToQString(GetLangString(u"Cancel")), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { PressOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { PressCancel(); });
    layout->addWidget(buttons);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // Pages are initialised once the sheet shows, with every page added.
        if (isVisible() && index >= 0 && index < PageCount()) Page(index)->EnsureInitialized();
    });
}

void CSetupSheet::AddPage(CSetupPage* page) {
    page->SetSheet(this);
    pages_.push_back(page);
    tabs_->addTab(page, page->Caption());
}

void CSetupSheet::SetActivePage(int index) {
    if (index < 0 || index >= PageCount()) return;
    tabs_->setCurrentIndex(index);
    // Initialisation is called directly because setCurrentIndex does not signal when the index is
    // already current, and the signal handler ignores changes made before the sheet is visible.
    Page(index)->EnsureInitialized();
}

int CSetupSheet::ActivePage() const { return tabs_->currentIndex(); }

void CSetupSheet::SetTabText(int index, const QString& text) {
    if (index >= 0 && index < PageCount()) tabs_->setTabText(index, text);
}

QString CSetupSheet::TabText(int index) const { return tabs_->tabText(index); }

void CSetupSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the sheet activates the current tab, or the first tab when none is current, so that
    // page gets initialised.
    if (PageCount() > 0) SetActivePage(std::max(ActivePage(), 0));
}

bool CSetupSheet::PressOk() {
    for (int i = 0; i < PageCount(); ++i) {
        if (Page(i)->IsInitialized() && !Page(i)->Validate()) {
            tabs_->setCurrentIndex(i);
            return false;
        }
    }
    for (CSetupPage* page : pages_) {
        // Uninitialised pages have empty controls, so they skip OnOK and keep the members read at
        // construction.
        if (page->IsInitialized()) page->OnOK();
    }
    for (CSetupPage* page : pages_) page->Save();
    ok_ = true;
    done(QDialog::Accepted);
    return true;
}

void CSetupSheet::PressCancel() {
    ok_ = false;
    done(QDialog::Rejected);
}
