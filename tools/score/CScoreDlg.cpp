/*
 * Shows a finished exam's results. The host hands in answer sheets with SetResults, and Rebuild
 * turns them into a table with one row per student plus one of four charts computed by the exam
 * helpers. CreateWindow must run once before anything appears; until then, or while there are no
 * sheets, Popup, Rebuild and ShowView do nothing. The host, when set, supplies the exam kind and
 * relays show or hide score commands to students. The two check boxes write their setting
 * immediately, and exports write a CSV or text report with optional teacher and exam names.
 */
#include "tools/score/CScoreDlg.h"

#include <ctime>
#include <fstream>

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "platform/win/Messages.h"
#include "platform/widgets/QtText.h"
#include "station/common/Translation.h"
#include "tools/dialogs/CExamInfoDlg.h"
#include "tools/dialogs/DialogPlacement.h"
#include "tools/exam/ExamReport.h"
#include "ui/chart/CGraphCtrl.h"
#include "ui/skin/SkinWindow.h"

namespace {

// Looks up the current language's text for an English key.
QString Tr(WStringView english) { return ToQString(GetLangString(english)); }

template <class T>
T* Named(T* widget, int id, QRect geometry) {
    // Each control gets its number as object name and a fixed rectangle, because the window has a
    // fixed size.
    widget->setObjectName(QString::number(id));
    widget->setGeometry(geometry);
    return widget;
}

bool EndsWithTxt(WStringView path) {
    // The comparison ignores case, so "a.TXT" counts.
    return path.size() >= 4 && EqualsNoCase(path.substr(path.size() - 4), u".txt");
}

}  // namespace

CScoreDlg::CScoreDlg(std::string settingsFile)
    : settingsFile_(settingsFile.empty() ? ProgramFolder() + "dll.ini" : std::move(settingsFile)) {
    // Any nonzero stored value counts as on. This value is read only here, and after that the
    // check box keeps it.
    popupAuto_ = ini::ReadInt(settingsFile_, u"Setting", u"PopupScoreAuto", 1) != 0 ? 1 : 0;
    // The default name prompt returns false on cancel, and ExportTo then clears both names.
    askNames_ = [this](WString& teacher, WString& examName) {
        CExamInfoDlg info(this);
        if (info.exec() != QDialog::Accepted) return false;
        teacher = info.m_strTeacherName;
        examName = info.m_strExamName;
        return true;
    };
}

CScoreDlg::~CScoreDlg() = default;

void CScoreDlg::CreateModeless(Role role, CSkinWindow* mainDialog, IScoreHost* controller) {
    CreateWindow(role, mainDialog, controller);
}

void CScoreDlg::CreateWindow(Role role, QWidget* parent, IScoreHost* controller) {
    // A second call is ignored, so the role and host from the first call remain.
    if (created_) return;
    role_ = role;
    host_ = controller;
    // The Qt::Dialog flag keeps the window a separate top-level window while the parent owns it.
    setParent(parent, windowFlags() | Qt::Dialog);
    setWindowTitle(Tr(u"Score"));
    setFixedSize(780, 590);

    table_ = Named(new QTableWidget(this), 1109, QRect(10, 10, 760, 170));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(true);
    table_->verticalHeader()->hide();
    chart_ = new CGraphCtrl(this);
    chart_->Create(this);
    chart_->setGeometry(10, 190, 560, 330);

    const auto button = [this](int id, int y, WStringView text) {
        auto* b = Named(new QPushButton(Tr(text), this), id, QRect(590, y, 180, 26));
        b->setAutoDefault(false);
        return b;
    };
    scoreStat_ = button(1101, 190, u"Score Stat");
    questionStat_ = button(1103, 222, u"Question Stat");
    selectionStat_ = button(1104, 254, u"Selection Stat");
    studentScore_ = button(1110, 286, u"Score");
    export_ = button(1105, 340, u"Export CSV...");
    exit_ = button(1, 380, u"E&xit");
    exit_->setDefault(true);
    // These two buttons are hidden but still connected, so their views stay reachable through
    // ShowView.
    questionStat_->hide();
    selectionStat_->hide();
    connect(scoreStat_, &QPushButton::clicked, this, [this] { ShowView(View::ScoreStat); });
    connect(questionStat_, &QPushButton::clicked, this, [this] { ShowView(View::QuestionStat); });
    connect(selectionStat_, &QPushButton::clicked, this, [this] { ShowView(View::SelectionStat); });
    connect(studentScore_, &QPushButton::clicked, this, [this] { ShowView(View::StudentScore); });
    connect(export_, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(exit_, &QPushButton::clicked, this, [this] { OnExit(); });

    const auto zoomButton = [this](int id, int x, const char* text) {
        auto* b = Named(new QToolButton(this), id, QRect(x, 430, 36, 26));
        b->setText(QString::fromLatin1(text));
        return b;
    };
    zoomIn_ = zoomButton(1106, 590, "+");
    zoom_ = zoomButton(1108, 632, ".");
    zoomOut_ = zoomButton(1107, 674, "-");
    connect(zoomIn_, &QToolButton::clicked, this, [this] { chart_->WidenSpan(); });
    connect(zoom_, &QToolButton::clicked, this, [this] { chart_->ToggleSpan(); });
    connect(zoomOut_, &QToolButton::clicked, this, [this] { chart_->NarrowSpan(); });

    scroll_ = Named(new QScrollBar(Qt::Horizontal, this), 1087, QRect(10, 524, 560, 16));
    scroll_->setRange(0, kScrollRange);
    // When actionTriggered fires, sliderPosition already holds the position the action leads to,
    // which OnScroll uses for a drag.
    connect(scroll_, &QScrollBar::actionTriggered, this,
            [this](int action) { OnScroll(action, scroll_->sliderPosition()); });

    popupAutoBox_ = Named(new QCheckBox(Tr(u"Popup automatic after exam"), this), 1181, QRect(10, 552, 300, 24));
    popupStudentsBox_ =
        Named(new QCheckBox(Tr(u"Popup students at same time"), this), 1180, QRect(320, 552, 300, 24));
    // clicked fires only for user clicks, not for setChecked in Rebuild, so refreshing the boxes
    // neither writes settings nor sends commands.
    connect(popupAutoBox_, &QCheckBox::clicked, this, [this](bool on) { OnPopupAutoClicked(on); });
    connect(popupStudentsBox_, &QCheckBox::clicked, this, [this](bool on) { OnPopupStudentsClicked(on); });
    created_ = true;
}

exam::Translate CScoreDlg::Translator() const {
    return [](WStringView text) { return GetLangString(text); };
}

// Without a host, the exam counts as a full exam.
int CScoreDlg::ExamKind() const { return host_ != nullptr ? host_->CurrentExamKind() : exam::kExamFull; }

void CScoreDlg::SendToStudents(classroom::CommandWord word) {
    if (host_ != nullptr) host_->SendScoreCommand(word);
}

void CScoreDlg::SetResults(std::span<const classroom::ExamAnswer> sheets) {
    // ClearResults also empties the chart, so no old drawing stays with new sheets.
    ClearResults();
    sheets_.assign(sheets.begin(), sheets.end());
}

void CScoreDlg::ClearResults() {
    sheets_.clear();
    if (chart_ != nullptr) chart_->ClearData();
}

void CScoreDlg::Hide() {
    if (created_) hide();
}

void CScoreDlg::Popup() {
    // Nothing appears without sheets. Rebuilding before show means the window opens with the
    // current data, and it stays on top of other windows.
    if (!created_ || sheets_.empty()) return;
    Rebuild();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    CentreOnParent(*this);
    raise();
}

void CScoreDlg::Reset() {
    ClearResults();
    // OnExit also tells students to hide their score.
    if (created_) OnExit();
}

void CScoreDlg::Rebuild() {
    if (!created_ || sheets_.empty()) return;
    if (host_ != nullptr) host_->FocusMainWindow();
    const int kind = ExamKind();
    // Zeroed first, so if the rebuild stops early, scrolling clamps to 0.
    fullScore_ = 0;
    // For a one-question exam with no selection range, the host switches that mode off and the
    // window is not rebuilt.
    if (kind == exam::kExamOneQuestion && host_ != nullptr && !host_->HasSelectionRange()) {
        host_->SwitchOffExamOne();
        return;
    }
    fullScore_ = exam::FullScore(sheets_);
    const bool several = sheets_.size() > 1;
    // The statistics views compare students, so they are enabled only when there are at least two
    // sheets.
    for (QPushButton* b : {scoreStat_, questionStat_, selectionStat_}) b->setEnabled(several);
    if (role_ != Role::Teacher) {
        popupAutoBox_->hide();
        popupStudentsBox_->hide();
    }
    // PopupStuScore is reread on every rebuild, so the box reflects the file.
    popupStudents_ = ini::ReadInt(settingsFile_, u"Setting", u"PopupStuScore", 1) != 0 ? 1 : 0;
    popupAutoBox_->setChecked(popupAuto_ != 0);
    popupStudentsBox_->setChecked(popupStudents_ != 0);
    // Students are told to show their score only from the teacher's side and only while that
    // setting is on.
    if (role_ == Role::Teacher && popupStudents_ != 0) SendToStudents(classroom::CommandWord::ShowScore);
    BuildTable();
    zoomIn_->setToolTip(Tr(u"Zoom In"));
    zoom_->setToolTip(Tr(u"Zoom"));
    zoomOut_->setToolTip(Tr(u"Zoom Out"));
    // A single sheet opens that student's own chart.
    ShowView(several ? View::ScoreStat : View::StudentScore);
}

void CScoreDlg::BuildTable() {
    const exam::ScoreTable table = exam::BuildScoreTable(sheets_, Translator());
    table_->clear();
    // Columns of an earlier exam with more questions go too.
    table_->setColumnCount(static_cast<int>(table.columns.size()));
    QStringList titles;
    for (const WString& title : table.columns) titles << ToQString(title);
    table_->setHorizontalHeaderLabels(titles);
    // Column 0 is 100 wide, columns 1 and 2 are 60 wide, and the rest are 100 wide. The first
    // three columns hold name, total and percent, as filled below.
    for (int c = 0; c < table_->columnCount(); ++c) table_->setColumnWidth(c, c == 0 ? 100 : c < 3 ? 60 : 100);
    table_->setRowCount(static_cast<int>(table.rows.size()));
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const exam::ScoreRow& row = table.rows[r];
        QStringList cells = {ToQString(row.name), ToQString(row.totalText), ToQString(row.percent)};
        for (const WString& cell : row.cells) cells << ToQString(cell);
        // The per-question cells follow the three fixed columns, in the same order as the titles
        // from BuildScoreTable.
        for (int c = 0; c < cells.size(); ++c) table_->setItem(static_cast<int>(r), c, new QTableWidgetItem(cells[c]));
    }
}

int CScoreDlg::SelectedRow() const {
    const QList<QTableWidgetItem*> chosen = table_->selectedItems();
    // With no selection, the first student is shown.
    return chosen.isEmpty() ? 0 : chosen.front()->row();
}

void CScoreDlg::ShowView(View view) {
    if (!created_ || sheets_.empty()) return;
    std::optional<exam::ChartData> chart;
    const exam::Translate tr = Translator();
    switch (view) {
        case View::ScoreStat: chart = exam::ScoreStatChart(sheets_, tr); break;
        case View::QuestionStat: chart = exam::QuestionStatChart(sheets_, tr); break;
        case View::SelectionStat: chart = exam::SelectionStatChart(sheets_, tr); break;
        case View::StudentScore:
            chart = exam::StudentChart(sheets_, static_cast<std::size_t>(SelectedRow()), ExamKind(),
                                       maxQuestionScore_, tr);
            break;
        case View::None: break;
    }
    // A view that yields no chart, such as None, leaves the previous drawing and view_ unchanged.
    if (!chart) return;
    Draw(*chart);
    view_ = view;
}

void CScoreDlg::Draw(const exam::ChartData& data) {
    CGraphCtrl& c = *chart_;
    c.ClearData();
    c.SetTitle(ToQString(data.title));
    c.SetYTickStep(data.yStep);
    c.SetYMax(data.yMax);
    c.SetXLabelAngle(data.xLabelAngle);
    c.SetXAxisCaption(ToQString(data.xCaption));
    c.SetYAxisCaption(ToQString(data.yCaption));
    // Legend entries and categories are indexed from 0 in the order the helper returns them.
    for (std::size_t i = 0; i < data.legend.size(); ++i) {
        c.SetLegendEntry(static_cast<int>(i), ToQString(data.legend[i].first), data.legend[i].second);
    }
    // Categories beyond kMaxCategories are dropped. Each category's values and colours are read by
    // index up to kValues, so each category must carry that many.
    for (std::size_t i = 0; i < data.categories.size() && i < CGraphCtrl::kMaxCategories; ++i) {
        CGraphSeries& s = c.Series(static_cast<int>(i));
        s.SetLabel(ToQString(data.categories[i].label));
        for (int m = 0; m < CGraphSeries::kValues; ++m) {
            s.SetData(m, data.categories[i].values[static_cast<std::size_t>(m)]);
            s.SetData2(m, data.categories[i].colours[static_cast<std::size_t>(m)]);
        }
        c.AddSeries(&s);
    }
    // The ready flag is set only after every series has been added, and drawing follows.
    chartDrawn_ = true;
    c.SetReady(true);
    c.DrawFrom(1);
}

QPushButton* CScoreDlg::ViewButton(View view) const {
    switch (view) {
        case View::ScoreStat: return scoreStat_;
        case View::QuestionStat: return questionStat_;
        case View::SelectionStat: return selectionStat_;
        case View::StudentScore: return studentScore_;
        case View::None: break;
    }
    return nullptr;
}

void CScoreDlg::OnScroll(int action, int thumbPosition) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderPageStepAdd:
        // Line steps, page steps and jumps to the ends all move by 5. A drag takes the thumb
        // position.
        case QAbstractSlider::SliderToMaximum: scrollPos_ += 5; break;
        case QAbstractSlider::SliderSingleStepSub:
        case QAbstractSlider::SliderPageStepSub:
        case QAbstractSlider::SliderToMinimum: scrollPos_ -= 5; break;
        case QAbstractSlider::SliderMove: scrollPos_ = thumbPosition; break;
        default: return;
    }
    // The position is clamped to 0..fullScore_. With fullScore_ 40, position 38 plus 5 becomes 40
    // and the chart scrolls to 40/40 = 1.0. A full score of 0 or below scrolls to 0.
    scrollPos_ = std::clamp(scrollPos_, 0, std::max(fullScore_, 0));
    if (scroll_ != nullptr) scroll_->setSliderPosition(scrollPos_);
    chart_->ScrollTo(fullScore_ > 0 ? static_cast<double>(scrollPos_) / fullScore_ : 0.0);
}

void CScoreDlg::OnPopupAutoClicked(bool on) {
    popupAuto_ = on ? 1 : 0;
    // The setting is saved at once, so later dialogs read the new choice in their constructor.
    ini::WriteString(settingsFile_, u"Setting", u"PopupScoreAuto", on ? u"1" : u"0");
}

void CScoreDlg::OnPopupStudentsClicked(bool on) {
    popupStudents_ = on ? 1 : 0;
    ini::WriteString(settingsFile_, u"Setting", u"PopupStuScore", on ? u"1" : u"0");
    // Students are told at once in either direction, and the next Rebuild rereads the saved value.
    SendToStudents(on ? classroom::CommandWord::ShowScore : classroom::CommandWord::HideScore);
}

void CScoreDlg::OnExit() {
    // Closing the window always tells students to hide their score. The Accepted result is for
    // callers that wait on the dialog.
    SendToStudents(classroom::CommandWord::HideScore);
    hide();
    setResult(QDialog::Accepted);
}

void CScoreDlg::OnExport() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Overwrite confirmation stays on.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("TXT Files(*.txt)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    WString path = FromQString(dialog.selectedFiles().front());
    // The chosen filter decides only which extension is appended. The final name decides the
    // format.
    const bool txtChosen = dialog.selectedNameFilter().contains(QStringLiteral("*.txt"));
    // An extension is appended only when the name after the last '/' has no dot. "scores" with the
    // TXT filter becomes "scores.txt", while "scores.v2" stays as it is and is written as CSV.
    if (!EndsWithTxt(path) && path.find(u'.', path.find_last_of(u'/') + 1) == WString::npos) {
        path += txtChosen ? u".txt" : u".csv";
    }
    if (EndsWithTxt(path)) {
        ExportTxt(path);
    } else {
        ExportCsv(path);
    }
}

void CScoreDlg::ExportCsv(WStringView path) { ExportTo(path, false); }

void CScoreDlg::ExportTxt(WStringView path) { ExportTo(path, true); }

bool CScoreDlg::ExportTo(WStringView path, bool txt) {
    if (sheets_.empty() || path.empty()) return false;
    // The file is created and truncated before the name prompt, so a creation failure is reported
    // before anything is asked, and a cancelled prompt still produces a report with empty names.
    std::ofstream out(ToUtf8(path), std::ios::binary | std::ios::trunc);
    const auto complain = [&] {
        win::MessageBox(0, GetLangString(u"Can not create file:") + u"\n" + WString(path), GetLangString(u"Score"),
                        win::MB_OK | win::MB_ICONWARNING);
        return false;
    };
    if (!out) return complain();
    exam::ReportHeader header;
    if (askNames_ && !askNames_(header.teacher, header.examName)) {
        header.teacher.clear();
        header.examName.clear();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r gives the local time for the report's date.
    localtime_r(&now, &local);
    header.date = exam::ReportDateText(local);
    // The section of the current language, as the translations read it.
    const std::string languageFile = LanguageFilePath();
    // The [Language] Default key names the section of the current language, with English when the
    // key is missing. The school name comes from that section, empty when absent.
    const WString language = ini::ReadString(languageFile, u"Language", u"Default", u"English", 128);
    header.school = ini::ReadString(languageFile, language, u"CurrentSchoolCompanyName", u"", 260);
    const std::string bytes = txt ? exam::TxtReport(sheets_, header, Translator()) : exam::CsvReport(sheets_, header);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The check runs after close, so a failed write or flush is reported as well.
    if (!out) return complain();
    return true;
}

// Renders the whole window, chart included, into an image.
QImage CScoreDlg::Snapshot() { return grab().toImage(); }
