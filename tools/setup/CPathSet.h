// The "Path" page: the seven folders the stations use ([Setting] of
// dll.ini). Values are read when the page is constructed; "..." opens a
// folder browser whose choice replaces that row's member (and puts every
// member back into its edit, as the page always did); OK takes the edits;
// Save writes the keys whose values changed.
#pragma once
#include <QLineEdit>
#include <array>
#include <functional>
#include <optional>

#include "tools/setup/CSetupPage.h"
#include "tools/setup/SetupContext.h"

class CPathSet : public CSetupPage {
public:
    enum Row { kTeacherOpen, kTeacherSave, kStudentOpen, kStudentSave, kCollect, kTemp, kFtp, kRowCount };
    struct RowInfo {
        int editId;
        int browseId;
        const char16_t* key;
        const char16_t* defaultValue;
        const char16_t* label;
    };
    static const RowInfo& Info(int row);

    // The folder browser: the chosen folder's path, nothing when cancelled
    // or when the choice has no file-system path. Tests replace it.
    using Browser = std::function<std::optional<QString>(QWidget* owner)>;
    static void SetBrowser(Browser browser);

    explicit CPathSet(const SetupContext& context, QWidget* parent = nullptr);

    QString Caption() const override;
    void OnInitDialog() override;
    void OnOK() override;
    void Save() override;
    // What the row's "..." button does.
    void Browse(int row);

    std::array<WString, kRowCount> m_strDir;  // members by row
    QLineEdit* Edit(int row) const { return edits_[static_cast<std::size_t>(row)]; }

private:
    void ToControls();

    SetupContext context_;
    std::array<WString, kRowCount> read_;  // as read, for Save
    std::array<QLineEdit*, kRowCount> edits_{};
};
