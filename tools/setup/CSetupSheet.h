// The frame of the system-setup sheet: tabs of pages with OK and Cancel. A
// page is initialised when its tab is first shown. OK validates the
// initialised pages (a refusal shows that page and keeps the sheet open),
// runs their OnOK and then every page's Save; Cancel does neither.
#pragma once
#include <QDialog>
#include <vector>

#include "tools/setup/CSetupPage.h"

class QTabWidget;
class QPushButton;

class CSetupSheet : public QDialog {
public:
    explicit CSetupSheet(const QString& title, QWidget* parent = nullptr);

    // The sheet does not own the pages' objects beyond Qt's parenting.
    void AddPage(CSetupPage* page);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    CSetupPage* Page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    void SetActivePage(int index);
    int ActivePage() const;
    void SetTabText(int index, const QString& text);
    QString TabText(int index) const;
    // What the OK and Cancel buttons do; OK is false when a page refused.
    bool PressOk();
    void PressCancel();
    bool WasOk() const { return ok_; }

    void accept() override { PressOk(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* tabs_;
    std::vector<CSetupPage*> pages_;
    bool ok_ = false;
};
