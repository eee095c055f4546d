/*
 * Implements the question editor on top of the shared item editor. Its own fields are a
 * branch-count combo, a cost-time combo, a score edit and one check box per answer letter, which
 * together mark the correct answer. The label texts are kept in English on the labels and
 * translated at each opening. The branch count is read from dll.ini at opening and written back
 * whenever the user picks one.
 */
#include "tools/editors/CQuestionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/base/Module.h"
#include "platform/ini/Profile.h"
#include "platform/widgets/QtText.h"
#include "station/common/Translation.h"
#include "tools/editors/ItemFields.h"

namespace {

QString Tr(WStringView english) { return ToQString(GetLangString(english)); }

}  // namespace

CQuestionDlg::CQuestionDlg(QWidget* parent, std::string settingsFile)
    : CItemEditorDlg(parent, u"Question & Answer", 1093, 1090, 1091, 1064, 1062, 1092, 1094),
      settingsFile_(settingsFile.empty() ? ProgramFolder() + "dll.ini" : std::move(settingsFile)) {
    // Six columns, in the same order as the six cells CellsOf returns.
    SetColumns({{u"When", 60}, {u"Question", 260}, {u"Branch", 60}, {u"Result", 60}, {u"Score per exam", 60},
                {u"CostTime", 60}});
    auto* grid = new QGridLayout(fields_);
    grid->setContentsMargins(0, 0, 0, 0);
    const std::pair<int, const char16_t*> labels[] = {
        {1044, u"Branch:"}, {1045, u"Result:"}, {1046, u"Cost Time:"}, {1207, u"Score per exam:"}, {1143, u"s"}};
    for (auto [id, text] : labels) {
        auto* label = new QLabel(fields_);
        label->setObjectName(QString::number(id));
        // The untranslated text is kept on the label, and OnOpening translates it every time the
        // dialog opens.
        label->setProperty("english", QVariant::fromValue(ToQString(text)));
    }
    branch_ = new QComboBox(fields_);
    branch_->setObjectName(QStringLiteral("1095"));
    // Entries 2..6, so the branch count is always the current index plus 2.
    for (int n = 2; n <= 6; ++n) branch_->addItem(QString::number(n));
    cost_ = new QComboBox(fields_);
    cost_->setObjectName(QStringLiteral("1105"));
    // Entries 5, 10, ..., 60 seconds; index 5 is "30".
    for (int s = 5; s <= 60; s += 5) cost_->addItem(QString::number(s));
    score_ = new QLineEdit(fields_);
    score_->setObjectName(QStringLiteral("1247"));
    score_->setMaxLength(3);
    auto* choiceRow = new QHBoxLayout;
    for (std::size_t k = 0; k < choices_.size(); ++k) {
        // Box k is labelled 'A' + k: A, B, C and so on.
        choices_[k] = new QCheckBox(QString(QChar(u'A' + static_cast<char16_t>(k))), fields_);
        choices_[k]->setObjectName(QString::number(kChoiceIds[k]));
        choiceRow->addWidget(choices_[k]);
    }
    auto label = [this](int id) { return fields_->findChild<QLabel*>(QString::number(id)); };
    grid->addWidget(label(1044), 0, 0);
    grid->addWidget(branch_, 0, 1);
    grid->addWidget(label(1045), 0, 2);
    grid->addLayout(choiceRow, 0, 3);
    grid->addWidget(label(1046), 1, 0);
    grid->addWidget(cost_, 1, 1);
    grid->addWidget(label(1143), 1, 2);
    grid->addWidget(label(1207), 2, 0);
    grid->addWidget(score_, 2, 1);
    connect(branch_, &QComboBox::activated, this, [this](int index) { OnBranchChanged(index); });
    // Builds the header once so the table has its columns before the first RunModal.
    RebuildList();
}

void CQuestionDlg::OnOpening() {
    for (QLabel* label : fields_->findChildren<QLabel*>()) {
        label->setText(Tr(FromQString(label->property("english").toString())));
    }
    for (QCheckBox* box : choices_) box->setChecked(false);
    const int saved = ini::ReadInt(settingsFile_, u"Setting", u"BranchCount", 4);
    branch_->setCurrentIndex(itemfields::BranchIndexOf(saved));
    // Index 2 gives 4 branches: the boxes from E on are unchecked and disabled.
    const int count = branch_->currentIndex() + 2;
    for (std::size_t k = 0; k < choices_.size(); ++k) {
        const bool on = static_cast<int>(k) < count;
        if (!on) choices_[k]->setChecked(false);
        choices_[k]->setEnabled(on);
    }
    // Each opening resets the cost time to the entry "30".
    cost_->setCurrentIndex(5);
}

void CQuestionDlg::OnBranchChanged(int index) {
    // activated passes the index the user picked; the branch count written to the settings is that
    // index plus 2.
    branch_->setCurrentIndex(index);
    const int count = branch_->currentIndex() + 2;
    for (std::size_t k = 0; k < choices_.size(); ++k) {
        const bool on = static_cast<int>(k) < count;
        if (!on) choices_[k]->setChecked(false);
        choices_[k]->setEnabled(on);
    }
    // Storing the count at once makes the next opening start with it.
    ini::WriteInt(settingsFile_, u"Setting", u"BranchCount", count);
}

void CQuestionDlg::MergeItem(const classroom::TextItem& item) { items_.MergeQuestion(item); }

void CQuestionDlg::FieldsFromItem(const classroom::TextItem& item) {
    const itemfields::QuestionFields f = itemfields::FieldsOf(item);
    score_->setText(ToQString(f.scoreText));
    branch_->setCurrentIndex(f.branchIndex);
    cost_->setCurrentIndex(f.costIndex);
    const int count = f.branchIndex + 2;
    for (std::size_t k = 0; k < choices_.size(); ++k) {
        choices_[k]->setEnabled(static_cast<int>(k) < count);
        // Keys are set even on disabled boxes, as they come from the item.
        choices_[k]->setChecked(f.key[k]);
    }
}

classroom::TextItem CQuestionDlg::ItemFromFields() {
    itemfields::QuestionFields f;
    f.timeText = FromQString(TimeFieldText());
    f.text = FromQString(TextFieldText());
    const itemfields::ScoreField score = itemfields::ReadScore(FromQString(score_->text()));
    // The score text as the helper reads it is written back, so the field shows what the item will
    // hold.
    score_->setText(ToQString(score.text));
    f.scoreText = score.text;
    f.branchIndex = branch_->currentIndex();
    f.costIndex = cost_->currentIndex();
    for (std::size_t k = 0; k < choices_.size(); ++k) f.key[k] = choices_[k]->isChecked();
    // maxSeconds_ is passed on as the limit for the item's time.
    return itemfields::MakeQuestion(f, maxSeconds_);
}

QStringList CQuestionDlg::CellsOf(const classroom::TextItem& item) const {
    return {ToQString(itemfields::TimeText(item.timeMs / 1000.0)), ToQString(item.text),
            QString::number(item.answerCount), ToQString(itemfields::KeyLetters(item)),
            QString::number(item.answer.score), QString::number(item.answerTime)};
}

void CQuestionDlg::ClearOwnFields() {
    // Only the key boxes are cleared; branch, cost and score keep their values.
    for (QCheckBox* box : choices_) box->setChecked(false);
}
