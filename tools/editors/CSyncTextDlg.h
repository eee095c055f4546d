// The synchronised-text editor ("Text Synchronization"): lines of annotation
// text (items of kind 102) at moments of the master track.
#pragma once
#include "tools/editors/CItemEditorDlg.h"

class CSyncTextDlg final : public CItemEditorDlg {
public:
    explicit CSyncTextDlg(QWidget* parent = nullptr);

    // Also forgets the track length: every time is clamped to 0 until it is set again.
    void ResetItems() override;
    // A received line replaces one at exactly its time.
    void MergeItem(const classroom::TextItem& item) override;

private:
    void FieldsFromItem(const classroom::TextItem&) override {}
    classroom::TextItem ItemFromFields() override;
    QStringList CellsOf(const classroom::TextItem& item) const override;
};
