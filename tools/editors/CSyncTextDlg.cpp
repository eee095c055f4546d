/*
 * Edits timed text lines on the shared item editor. Each line is built from the time and text
 * fields and listed as its time in tenths of a second beside its text. A received line is merged
 * by exact time.
 */
#include "tools/editors/CSyncTextDlg.h"

#include "platform/widgets/QtText.h"
#include "tools/editors/ItemFields.h"

CSyncTextDlg::CSyncTextDlg(QWidget* parent)
    : CItemEditorDlg(parent, u"Text Synchronization", 1060, 1071, 1072, 1085, 1086, 1075, 1017) {
    SetColumns({{u"When", 60}, {u"Text", 350}});
    fields_->hide();
    RebuildList();
}

void CSyncTextDlg::ResetItems() {
    // A zero bound makes every time built afterwards clamp to 0 until the track length is set
    // again.
    maxSeconds_ = 0;
    CItemEditorDlg::ResetItems();
}

void CSyncTextDlg::MergeItem(const classroom::TextItem& item) { items_.MergeTextLine(item); }

classroom::TextItem CSyncTextDlg::ItemFromFields() {
    // The time is clamped to 0 .. maxSeconds_ and the text is cut to 2999 characters.
    return itemfields::MakeTextLine(FromQString(TimeFieldText()), FromQString(TextFieldText()), maxSeconds_);
}

QStringList CSyncTextDlg::CellsOf(const classroom::TextItem& item) const {
    return {ToQString(itemfields::TimeText(item.timeMs / 1000.0)), ToQString(item.text)};
}
