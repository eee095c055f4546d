// The in-place rename editor of the side bar: placed on a folder button or
// an item label; Enter ends it, Esc cancels it, losing the focus ends it.
// Unless cancelled, a non-empty text goes to the side bar, which asks its
// owner. The editor deletes itself when it ends.
#pragma once
#include <QLineEdit>
#include <QPointer>

class CSideBarCtrl;

class CSideBarEdit : public QLineEdit {
public:
    static constexpr int kKindItem = 2;
    static constexpr int kKindFolder = 3;

    CSideBarEdit(CSideBarCtrl* bar, int kind, int index, const QString& text, const QRect& rect, bool singleLine);

    int Kind() const { return kind_; }
    int Index() const { return index_; }
    bool IsCancelled() const { return cancelled_; }
    // Ends the editor (what Enter, Esc and losing the focus do).
    void End(bool cancel);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void GrowToText();

    QPointer<CSideBarCtrl> bar_;
    bool cancelled_ = false;
    bool ended_ = false;
    int kind_;
    bool singleLine_;
    int index_;
};
