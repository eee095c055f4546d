/*
 * Implements the lesson save dialog on Qt's non-native file dialog. The "|"-separated filter is
 * parsed once into description and pattern pairs. Each pair becomes a Qt name filter, and
 * ChosenType maps the selected filter back to a pair index. A strip holding three track radios and
 * a compress box is appended under the dialog's grid. exec loads the track setting and applies the
 * type rule before the dialog runs, then copies the controls back into the public members whether
 * it was accepted or not.
 */
#include "tools/dialogs/CSaveProjectDlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "platform/widgets/QtText.h"
#include "station/common/Translation.h"

namespace {

QString Tr(WStringView english) { return ToQString(GetLangString(english)); }

std::vector<std::pair<WString, WString>> ParseFilter(WStringView filter) {
    std::vector<WString> parts;
    std::size_t start = 0;
    // Using "<=" keeps the empty part after a trailing '|'; "A|*.a||" splits into "A", "*.a", "",
    // "".
    while (start <= filter.size()) {
        const std::size_t bar = filter.find(u'|', start);
        const std::size_t end = bar == WStringView::npos ? filter.size() : bar;
        parts.emplace_back(filter.substr(start, end - start));
        if (bar == WStringView::npos) break;
        start = bar + 1;
    }
    std::vector<std::pair<WString, WString>> types;
    // Parts pair up as description and pattern; with an odd count the last description has no
    // pattern and is dropped, and an empty filter gives no types.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;  // "||" ends the list
        types.emplace_back(parts[i], parts[i + 1]);
    }
    return types;
}

}  // namespace

WString CSaveProjectDlg::ExtensionOfType(WStringView description) {
    const std::size_t close = description.find(u')');
    const std::size_t dot = description.find(u'.');
    if (close == WStringView::npos || dot == WStringView::npos || dot > close) return {};
    return WString(description.substr(dot, close - dot));
}

CSaveProjectDlg::CSaveProjectDlg(bool open, WStringView defaultExt, WStringView fileName, WStringView filter,
                                 QWidget* parent, std::string settingsFile)
    : QFileDialog(parent),
      settingsFile_(settingsFile.empty() ? ProgramFolder() + "dll.ini" : std::move(settingsFile)),
      types_(ParseFilter(filter)) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setOption(QFileDialog::ReadOnly, false);
    // ".dlp" reaches Qt's default suffix as "dlp".
    SetDefaultExt(defaultExt);
    if (!fileName.empty()) selectFile(ToQString(fileName));
    QStringList filters;
    // The filter strings come from QtFilter so ChosenType can match the selected one back by equal
    // text.
    for (std::size_t i = 0; i < types_.size(); ++i) filters << QtFilter(i);
    setNameFilters(filters);

    auto* strip = new QWidget(this);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    trackGroup_ = new QGroupBox(strip);
    trackGroup_->setObjectName(QStringLiteral("1042"));
    auto* groupLayout = new QHBoxLayout(trackGroup_);
    tracks_ = new QButtonGroup(this);
    // The button ids in tracks_ are the loop index 0..2, the same values as m_nSaveTrack; the ids
    // array only sets the object names.
    const int ids[] = {1127, 1129, 1130};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(trackGroup_);
        radio->setObjectName(QString::number(ids[i]));
        tracks_->addButton(radio, i);
        groupLayout->addWidget(radio);
    }
    compress_ = new QCheckBox(strip);
    compress_->setObjectName(QStringLiteral("1183"));
    stripLayout->addWidget(trackGroup_);
    stripLayout->addWidget(compress_);
    stripLayout->addStretch();
    // The strip goes into a new bottom row spanning every column; if the dialog's layout is not a
    // grid, the strip is not placed in it.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(strip, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // A click on the box updates m_bCompress at once, not only after exec.
    connect(compress_, &QCheckBox::clicked, this, [this] { ReadBack(); });
    connect(this, &QFileDialog::filterSelected, this, [this] { OnTypeChange(); });
    // The type combo is looked up by Qt's internal object name; if it is not found, only
    // filterSelected triggers the type rule.
    if (auto* combo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { OnTypeChange(); });
    }
}

QString CSaveProjectDlg::QtFilter(std::size_t index) const {
    // Qt reads the patterns from the last parentheses of an entry; an entry
    // without them gets its pattern appended.
    const auto& [description, pattern] = types_[index];
    QString text = ToQString(description);
    // "Project Files" with "*.dlp" becomes "Project Files (*.dlp)"; a description that already has
    // '(' is kept as it is.
    if (!text.contains(QLatin1Char('('))) text += QStringLiteral(" (") + ToQString(pattern) + QLatin1Char(')');
    return text;
}

void CSaveProjectDlg::SetDefaultExt(WStringView ext) {
    WString e(ext);
    if (!e.empty() && e.front() == u'.') e.erase(0, 1);
    setDefaultSuffix(ToQString(e));
}

void CSaveProjectDlg::SetInitialDir(WStringView folder) { setDirectory(ToQString(folder)); }

WString CSaveProjectDlg::GetPathName() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? WString() : FromQString(files.front());
}

int CSaveProjectDlg::ChosenType() const {
    const QString chosen = selectedNameFilter();
    for (std::size_t i = 0; i < types_.size(); ++i) {
        if (QtFilter(i) == chosen) return static_cast<int>(i);
    }
    // No match, and no types at all, both give index 0.
    return 0;
}

void CSaveProjectDlg::OnInitDialog() {
    // The stored SaveTrack replaces whatever the caller put in m_nSaveTrack, clamped to 0..2: 5
    // gives 2 and -1 gives 0.
    const int saved = ini::ReadInt(settingsFile_, u"Setting", u"SaveTrack", 0);
    m_nSaveTrack = saved > 1 ? 2 : (saved < 1 ? 0 : 1);
    if (QAbstractButton* radio = tracks_->button(m_nSaveTrack)) radio->setChecked(true);
    // m_bCompress is not loaded from the settings; the caller's value sets the box.
    compress_->setChecked(m_bCompress != 0);
    trackGroup_->setTitle(Tr(u"Save which track..."));
    tracks_->button(0)->setText(Tr(u"Master"));
    tracks_->button(1)->setText(Tr(u"Slave"));
    tracks_->button(2)->setText(Tr(u"Both"));
    compress_->setText(Tr(u"Compress?"));
    // Applies the visibility rule to the filter selected at start.
    OnTypeChange();
}

void CSaveProjectDlg::OnTypeChange() {
    const int index = ChosenType();
    // With no types the index 0 is out of range, so ext is empty: the track choice shows and the
    // compress box hides.
    const WString ext = index < static_cast<int>(types_.size()) ? ExtensionOfType(types_[index].first) : WString();
    // Case is ignored, so a "(*.DLP)" type counts as a project.
    const bool project = EqualsNoCase(ext, u".dlp");
    const bool video = EqualsNoCase(ext, u".avi") || EqualsNoCase(ext, u".wmv");
    compress_->setVisible(project);
    trackGroup_->setVisible(!project && !video);
}

// isHidden reflects the setVisible calls even before the dialog is shown, unlike isVisible.
bool CSaveProjectDlg::CompressShown() const { return !compress_->isHidden(); }

bool CSaveProjectDlg::TrackChoiceShown() const { return !trackGroup_->isHidden(); }

void CSaveProjectDlg::ReadBack() {
    m_bCompress = compress_->isChecked() ? 1 : 0;
    // checkedId is -1 when no radio is checked, and that becomes 0 (master).
    m_nSaveTrack = std::max(tracks_->checkedId(), 0);
}

// The setting is loaded and the type rule applied before every run; the read-back follows every
// run, accepted or rejected.
int CSaveProjectDlg::exec() {
    OnInitDialog();
    const int result = QFileDialog::exec();
    ReadBack();
    return result;
}
