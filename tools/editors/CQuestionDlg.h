// The question editor ("Question & Answer"): timed multiple-choice questions
// (items of kind 104) with their number of choices, correct choices, score
// and answering time. The branch count chosen last is kept in dll.ini
// [Setting] BranchCount.
#pragma once
#include <array>
#include <string>

#include "tools/editors/CItemEditorDlg.h"

class QCheckBox;
class QComboBox;

class CQuestionDlg final : public CItemEditorDlg {
public:
    static constexpr std::array<int, 6> kChoiceIds = {1096, 1097, 1098, 1099, 1100, 1102};

    // settingsFile: dll.ini (the program folder's when empty).
    explicit CQuestionDlg(QWidget* parent = nullptr, std::string settingsFile = {});

    // A received question replaces one at exactly its time but keeps that one's chosen answers.
    void MergeItem(const classroom::TextItem& item) override;

    void OnBranchChanged(int index);

private:
    void OnOpening() override;
    void FieldsFromItem(const classroom::TextItem& item) override;
    classroom::TextItem ItemFromFields() override;
    QStringList CellsOf(const classroom::TextItem& item) const override;
    void ClearOwnFields() override;

    std::string settingsFile_;
    std::array<QCheckBox*, 6> choices_{};
    QComboBox* branch_ = nullptr;
    QComboBox* cost_ = nullptr;
    QLineEdit* score_ = nullptr;
};
