// The "Operate" page: how a mute point is signed, comments in live and
// material teaching, synchronised text, the exam's question delivery and
// result pop-ups, automatic reclaim. The caller puts the current values into
// the members before the sheet runs (FromSettings reads them from dll.ini)
// and takes them back after OK (ToSettings writes what changed). The page
// itself reads PopupScoreAuto and PopupStuScore when it is constructed
// (unless the regional variant hides the exam controls).
//
// Hidden controls carry the caller's values through unchanged (the three
// counts included); the question delivery is kept by item data, so the
// sorted list's order does not matter; volume and duration are matched by
// their exact text, and a value that is not in the list is kept.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <vector>

#include "tools/setup/CSetupPage.h"
#include "tools/setup/SetupContext.h"

class CFlatComboBox;

class COperatePage : public CSetupPage {
public:
    struct Values {
        int repeatReadTimes = 0, repeatRecordTimes = 0, listenExamTimes = 0;
        int myMethod = 0, recapMode = 0, playRate = 0, repeatReadRate = 0;
        int muteVolume = 6, muteDuration = 800;
        int livePreview = 0, liveSource = 0, materialPreview = 0, materialSource = 0;
        int syncTextPreview = 0, examMode = 0;
        int popupScoreAuto = 0, popupStuScore = 0;
        int reclaim = 0, autoOpenSlave = 0;
        bool operator==(const Values&) const = default;
    };

    explicit COperatePage(const SetupContext& context, QWidget* parent = nullptr);

    // The dll.ini keys of the values (the mute-point values belong to the
    // master media window and are not read here).
    void FromSettings();
    void ToSettings() const;

    QString Caption() const override;
    void OnInitDialog() override;
    void OnOK() override;
    void Save() override { ToSettings(); }

    Values m;                          // the members
    std::vector<WString> methodNames;  // the caller's method names

    CFlatComboBox* Combo(int id) const;
    QComboBox* DeliveryCombo() const { return delivery_; }
    QCheckBox* Check(int id) const;

private:
    SetupContext context_;
    Values read_;  // as read, for ToSettings
    QComboBox* delivery_ = nullptr;
    std::vector<std::pair<int, CFlatComboBox*>> combos_;
    std::vector<std::pair<int, QCheckBox*>> checks_;
    std::vector<std::pair<int, QWidget*>> controls_;  // every control by id
};
