// The score statistics window ("Score"): a private copy of the students'
// answer sheets shown as the "Tutor Stat" table and four bar charts (all
// students, per question, per choice, one student), the two pop-up settings
// (dll.ini [Setting] PopupScoreAuto and PopupStuScore, written the moment
// their box is clicked) and the export of the exam reports.
//
// Modeless; created once by the controller with CreateModeless and shown by
// Popup. A missing host (controller) is treated as a full exam and no
// command goes to the students. Main thread only.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "station/services/IScoreWindow.h"
#include "tools/exam/ExamScores.h"

class CGraphCtrl;
class QCheckBox;
class QPushButton;
class QScrollBar;
class QTableWidget;
class QToolButton;

class CScoreDlg final : public QDialog, public IScoreWindow {
public:
    static constexpr int kScrollRange = 300;

    enum class View { None, ScoreStat, QuestionStat, SelectionStat, StudentScore };

    // settingsFile: dll.ini (the program folder's when empty).
    explicit CScoreDlg(std::string settingsFile = {});
    ~CScoreDlg() override;

    // IScoreWindow
    void CreateModeless(Role role, CSkinWindow* mainDialog, IScoreHost* controller) override;
    void Rebuild() override;
    void Hide() override;
    void Popup() override;
    void SetResults(std::span<const classroom::ExamAnswer> sheets) override;
    void ClearResults() override;
    void Reset() override;

    // Creates the window under any parent (the main dialog in the program).
    void CreateWindow(Role role, QWidget* parent, IScoreHost* controller);
    bool IsCreated() const { return created_; }

    // The user's actions.
    void ShowView(View view);
    void OnScroll(int action, int thumbPosition);
    void OnPopupAutoClicked(bool on);
    void OnPopupStudentsClicked(bool on);
    void OnExit();
    void OnExport();
    // The reports (nothing without sheets or without a path). The names are
    // asked first; a cancelled question leaves them empty.
    void ExportCsv(WStringView path);
    void ExportTxt(WStringView path);
    // Asks for the teacher's and the examination's names; the program runs
    // the examination information dialog. False when cancelled.
    using NamesQuestion = std::function<bool(WString& teacher, WString& examName)>;
    void SetNamesQuestion(NamesQuestion question) { askNames_ = std::move(question); }

    const std::vector<classroom::ExamAnswer>& Sheets() const { return sheets_; }
    int FullScore() const { return fullScore_; }
    int PopupScoreAuto() const { return popupAuto_; }
    int PopupStuScore() const { return popupStudents_; }
    View CurrentView() const { return view_; }
    int ScrollPosition() const { return scrollPos_; }
    CGraphCtrl& Chart() { return *chart_; }
    QTableWidget& Table() { return *table_; }
    QPushButton* ViewButton(View view) const;
    // The window as it is drawn now.
    QImage Snapshot();

protected:
    void reject() override { OnExit(); }
    void accept() override { OnExit(); }

private:
    void BuildTable();
    void Draw(const exam::ChartData& chart);
    int SelectedRow() const;
    int ExamKind() const;
    void SendToStudents(classroom::CommandWord word);
    bool ExportTo(WStringView path, bool txt);
    exam::Translate Translator() const;

    std::string settingsFile_;
    Role role_ = Role::Teacher;
    IScoreHost* host_ = nullptr;
    bool created_ = false;
    std::vector<classroom::ExamAnswer> sheets_;
    int fullScore_ = 0;
    int maxQuestionScore_ = 0;
    int popupAuto_ = 1;
    int popupStudents_ = 1;
    bool chartDrawn_ = false;
    View view_ = View::None;
    int scrollPos_ = 0;
    NamesQuestion askNames_;

    CGraphCtrl* chart_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* scoreStat_ = nullptr;
    QPushButton* questionStat_ = nullptr;
    QPushButton* selectionStat_ = nullptr;
    QPushButton* studentScore_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* exit_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* zoom_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QCheckBox* popupAutoBox_ = nullptr;
    QCheckBox* popupStudentsBox_ = nullptr;
};
