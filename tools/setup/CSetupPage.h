// A page of the system-setup sheet. Pages read their settings when they are
// constructed, fill their controls when first shown (OnInitDialog), take
// the controls' values on the sheet's OK (Validate, then OnOK) and write
// only what changed (Save); Cancel leaves files and station untouched.
#pragma once
#include <QString>
#include <QWidget>

#include "platform/base/Text.h"

class CSetupSheet;

class CSetupPage : public QWidget {
public:
    explicit CSetupPage(QWidget* parent = nullptr) : QWidget(parent) {}

    bool IsInitialized() const { return initialized_; }
    // Runs OnInitDialog once.
    void EnsureInitialized() {
        if (initialized_) return;
        initialized_ = true;
        OnInitDialog();
    }
    void SetSheet(CSetupSheet* sheet) { sheet_ = sheet; }
    CSetupSheet* Sheet() const { return sheet_; }

    virtual QString Caption() const = 0;
    virtual void OnInitDialog() {}
    // The data exchange's checks on OK; false keeps the sheet open.
    virtual bool Validate() { return true; }
    // The controls' values into the members (initialised pages only).
    virtual void OnOK() {}
    // Writes what changed; called for every page after OK.
    virtual void Save() {}

private:
    bool initialized_ = false;
    CSetupSheet* sheet_ = nullptr;
};
