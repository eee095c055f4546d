/*
 * Implements the shared item editor. The constructor builds the time and text fields, the two time
 * labels, a slot for subclass fields, the four buttons and the item table. The subclass supplies
 * columns, cells and the item-to-field conversions. Every change goes to items_ first, and
 * RebuildList then redraws the table from it, so the table only ever mirrors the list. RunModal
 * retranslates the texts and runs the subclass's opening steps before each exec.
 */
#include "tools/editors/CItemEditorDlg.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/widgets/QtText.h"
#include "station/common/Translation.h"
#include "tools/editors/ItemFields.h"

namespace {

QString Tr(WStringView english) { return ToQString(GetLangString(english)); }

// Gives a widget its numeric id as object name and returns it, so it can be used inside
// assignments.
template <class T>
T* Named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

CItemEditorDlg::CItemEditorDlg(QWidget* parent, const char16_t* title, int listId, int timeId, int textId,
                               int entryLabelId, int lengthLabelId, int updateId, int deleteId)
    : QDialog(parent) {
    setWindowTitle(ToQString(title));
    list_ = Named(new QTableWidget(this), listId);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->verticalHeader()->hide();
    // Routes the list's key presses through eventFilter so Delete removes rows.
    list_->installEventFilter(this);
    time_ = Named(new QLineEdit(this), timeId);
    time_->setMaxLength(8);
    // Accepts digits with at most one dot, such as "12.5" or ".5", up to 8 characters.
    time_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), time_));
    text_ = Named(new QLineEdit(this), textId);
    entryTime_ = Named(new QLabel(this), entryLabelId);
    length_ = Named(new QLabel(this), lengthLabelId);
    fields_ = new QWidget(this);

    // Update is the default, so Enter in the fields stores an item rather than closing the dialog.
    auto* update = update_ = Named(new QPushButton(this), updateId);
    auto* remove = delete_ = Named(new QPushButton(this), deleteId);
    auto* ok = ok_ = Named(new QPushButton(this), 1);
    auto* cancel = cancel_ = Named(new QPushButton(this), 2);
    update->setDefault(true);
    for (QPushButton* b : {remove, ok, cancel}) b->setAutoDefault(false);
    connect(update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(time_, &QLineEdit::textEdited, this, [this](const QString& t) { OnTimeEdited(t); });
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> chosen = list_->selectedItems();
        // Fills the fields only when exactly one whole row is selected: with six columns, two
        // selected rows give 12 items and are ignored.
        if (chosen.size() == list_->columnCount() && !chosen.isEmpty()) OnRowSelected(chosen.front()->row());
    });

    // These two labels get their text in RunModal, found again by these ids.
    auto* whenLabel = Named(new QLabel(this), 1042);
    auto* textLabel = Named(new QLabel(this), 1043);
    auto* form = new QGridLayout;
    form->addWidget(whenLabel, 0, 0);
    form->addWidget(time_, 0, 1);
    form->addWidget(entryTime_, 0, 2);
    form->addWidget(length_, 0, 3);
    form->addWidget(textLabel, 1, 0);
    form->addWidget(text_, 1, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {update, remove, ok, cancel}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fields_);
    layout->addLayout(buttons);
    layout->addWidget(list_, 1);
    resize(620, 460);
}

// Only stores the columns; they reach the table at the next RebuildList.
void CItemEditorDlg::SetColumns(std::vector<Column> columns) { columns_ = std::move(columns); }

void CItemEditorDlg::RebuildList() {
    list_->clearContents();
    list_->setColumnCount(static_cast<int>(columns_.size()));
    QStringList titles;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        titles << Tr(columns_[c].title);
        list_->setColumnWidth(static_cast<int>(c), columns_[c].width);
    }
    list_->setHorizontalHeaderLabels(titles);
    // Blocks selection signals while rows are replaced, so OnRowSelected cannot overwrite the
    // fields midway.
    const QSignalBlocker quiet(list_);
    list_->setRowCount(static_cast<int>(items_.Size()));
    for (std::size_t r = 0; r < items_.Size(); ++r) {
        const QStringList cells = CellsOf(items_.At(r));
        for (int c = 0; c < cells.size(); ++c) list_->setItem(static_cast<int>(r), c, new QTableWidgetItem(cells[c]));
    }
}

QString CItemEditorDlg::TimeFieldText() const { return time_->text(); }
QString CItemEditorDlg::TextFieldText() const { return text_->text(); }
void CItemEditorDlg::SetTextField(const QString& text) { text_->setText(text); }

void CItemEditorDlg::ResetItems() {
    items_.Clear();
    time_->clear();
    entryTime_->clear();
    length_->clear();
    text_->clear();
    ClearOwnFields();
    RebuildList();
}

void CItemEditorDlg::AppendItem(const classroom::TextItem& item) { items_.Append(item); }
void CItemEditorDlg::KeepTimes(std::span<const float> times) { items_.KeepTimes(times); }
void CItemEditorDlg::InsertItem(const classroom::TextItem& item) { items_.Insert(item); }
void CItemEditorDlg::ClearAnswers(int first, int last) { items_.ClearAnswers(first, last); }

// maxSeconds_ is the upper limit later passed to the time edit and item helpers.
void CItemEditorDlg::SetPosition(float positionSeconds, float lengthSeconds) {
    time_->setText(ToQString(itemfields::TimeText(positionSeconds)));
    entryTime_->setText(ToQString(itemfields::ClockText(positionSeconds)));
    length_->setText(ToQString(itemfields::ClockText(lengthSeconds)));
    maxSeconds_ = lengthSeconds;
}

bool CItemEditorDlg::RunModal() {
    for (auto [id, text] : {std::pair{1042, u"When:"}, std::pair{1043, u"Text:"}}) {
        if (auto* label = findChild<QLabel*>(QString::number(id))) label->setText(Tr(text));
    }
    update_->setText(Tr(u"Update"));
    delete_->setText(Tr(u"Delete"));
    ok_->setText(Tr(u"Ok"));
    cancel_->setText(Tr(u"Cancel"));
    // Only the text field is emptied; the time set by SetPosition stays.
    text_->clear();
    OnOpening();
    RebuildList();
    // True only when the dialog closed through Ok; changes made by Update and Delete stay either
    // way.
    return exec() == QDialog::Accepted;
}

void CItemEditorDlg::OnTimeEdited(const QString& text) {
    const itemfields::TimeEdit edit = itemfields::EditTime(FromQString(text), maxSeconds_);
    // The field is replaced only when the helper changed the typed text.
    if (edit.rewritten) time_->setText(ToQString(edit.text));
    entryTime_->setText(ToQString(edit.clock));
}

void CItemEditorDlg::OnRowSelected(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= items_.Size()) return;
    const classroom::TextItem& item = items_.At(static_cast<std::size_t>(row));
    // timeMs is in milliseconds: 12500 shows as 12.5 seconds.
    time_->setText(ToQString(itemfields::TimeText(item.timeMs / 1000.0)));
    entryTime_->setText(ToQString(itemfields::ClockText(item.timeMs / 1000.0)));
    text_->setText(ToQString(item.text));
    FieldsFromItem(item);
}

void CItemEditorDlg::OnUpdate() {
    // The subclass turns the fields into an item, and the list decides whether it is added or
    // replaces one.
    items_.Place(ItemFromFields());
    RebuildList();
}

void CItemEditorDlg::OnDelete() {
    // Each selected row in turn from the top: its "When" text names the items to remove.
    while (true) {
        // Each pass takes the topmost selected row, removes it from the table, and removes the
        // items whose time text matches its "When" cell; the loop ends when no selection remains.
        QList<QTableWidgetSelectionRange> ranges = list_->selectedRanges();
        if (ranges.isEmpty()) break;
        int top = ranges.front().topRow();
        for (const auto& r : ranges) top = std::min(top, r.topRow());
        const QTableWidgetItem* when = list_->item(top, 0);
        // A missing "When" cell gives an empty time text.
        const WString whenText = when != nullptr ? FromQString(when->text()) : WString();
        const QSignalBlocker quiet(list_);
        list_->removeRow(top);
        items_.RemoveAtTimeText(whenText);
    }
    // Redraws from items_ so the table matches the list again.
    RebuildList();
}

bool CItemEditorDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
