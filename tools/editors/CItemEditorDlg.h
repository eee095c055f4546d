// What the question editor and the synchronised-text editor share: a modal
// dialog over one of the lesson's item lists, with a time field (clamped to
// the track length), the entry-time and track-length labels, a text field,
// "Update" (add or replace within 200 ms), "Delete" (also the Delete key in
// the list), "Ok" and "Cancel". Changes are made to the list at once and stay
// after "Cancel". The dialog object lives as long as the controller; the
// opening steps run at every RunModal.
#pragma once
#include <string>
#include <vector>

#include <QDialog>

#include "station/services/ITextEditor.h"
#include "tools/editors/TextItemList.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CItemEditorDlg : public QDialog, public ITextEditor {
public:
    struct Column {
        const char16_t* title;
        int width;
    };

    // ITextEditor
    void ResetItems() override;
    std::size_t ItemCount() const override { return items_.Size(); }
    const classroom::TextItem& Item(std::size_t index) const override { return items_.At(index); }
    void AppendItem(const classroom::TextItem& item) override;
    void KeepTimes(std::span<const float> times) override;
    void InsertItem(const classroom::TextItem& item) override;
    void ClearAnswers(int first, int last) override;
    void SetPosition(float positionSeconds, float lengthSeconds) override;
    bool RunModal() override;

    const TextItemList& List() const { return items_; }
    double LargestTime() const { return maxSeconds_; }

    // The user's actions (the buttons and the list call them).
    void OnTimeEdited(const QString& text);
    void OnRowSelected(int row);
    void OnUpdate();
    void OnDelete();

protected:
    CItemEditorDlg(QWidget* parent, const char16_t* title, int listId, int timeId, int textId, int entryLabelId,
                   int lengthLabelId, int updateId, int deleteId);
    // Builds the columns and runs the opening steps of the subclass.
    void SetColumns(std::vector<Column> columns);
    virtual void OnOpening() {}
    virtual void FieldsFromItem(const classroom::TextItem& item) = 0;
    virtual classroom::TextItem ItemFromFields() = 0;
    virtual QStringList CellsOf(const classroom::TextItem& item) const = 0;
    virtual void ClearOwnFields() {}
    void RebuildList();
    QString TimeFieldText() const;
    QString TextFieldText() const;
    void SetTextField(const QString& text);

    TextItemList items_;
    double maxSeconds_ = 0;
    QTableWidget* list_ = nullptr;
    QLineEdit* time_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* entryTime_ = nullptr;
    QLabel* length_ = nullptr;
    QWidget* fields_ = nullptr;   // the subclass puts its own fields here

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::vector<Column> columns_;
    QPushButton* update_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
