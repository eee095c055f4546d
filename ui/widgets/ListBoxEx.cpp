/*
 * Implements the image list box: a QStyledItemDelegate friend of CListBoxEx does all the row
 * painting, reading the box's image list and tab-stop flag directly. Each item stores its image
 * index in Qt::UserRole, set by InsertString, and the delegate draws that image from the shared
 * CImageList at the left of a fixed-height row, followed by the text.
 */
#include "ui/widgets/ListBoxEx.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/widgets/ImageList.h"
#include "ui/widgets/SysColors.h"

class ListBoxExDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the box, so Qt deletes it together with the box.
    explicit ListBoxExDelegate(CListBoxEx* box) : QStyledItemDelegate(box), box_(box) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Each row is kItemHeight tall at whatever width the view offers; with uniform item sizes
        // the view can reuse this hint.
        return {option.rect.width(), CListBoxEx::kItemHeight};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const bool enabled = option.state & QStyle::State_Enabled;
        // The selected row takes the system highlight colour, and every other row the fixed dark
        // background.
        p->fillRect(r, ToQColor(selected ? GetSysColor(COLOR_HIGHLIGHT) : CListBoxEx::kBackground));
        const int image = index.data(Qt::UserRole).toInt();
        if (box_->images_ != nullptr && image >= 0) {
            const QSize s = box_->images_->ImageSize();
            // The image is centred vertically: with a 16-pixel row and 12-pixel images it starts 2
            // pixels below the row top.
            box_->images_->Draw(*p, image, QPoint(r.left(), r.top() + (r.height() - s.height()) / 2));
        }
        // A disabled state overrides selection, so a disabled selected row still shows grey text.
        const int colour = !enabled ? COLOR_GRAYTEXT : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        p->setPen(ToQColor(GetSysColor(colour)));
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine | (box_->tabStops_ ? Qt::TextExpandTabs : 0);
        // The text starts 24 pixels in, whether or not the item has an image.
        p->drawText(r.adjusted(24, 0, 0, 0), flags, index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(Qt::black, 1, Qt::DotLine));
            p->drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

private:
    CListBoxEx* box_;
};

CListBoxEx::CListBoxEx(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ListBoxExDelegate(this));
    setUniformItemSizes(true);
    QPalette pal = palette();
    // The Base role colours the part of the view below the last row the same as the rows.
    pal.setColor(QPalette::Base, ToQColor(kBackground));
    setPalette(pal);
}

int CListBoxEx::AddString(const QString& text, int image) { return InsertString(count(), text, image); }

int CListBoxEx::InsertString(int index, const QString& text, int image) {
    // Any index outside 0..count() appends, so -1 or count()+5 both put the item last, and the
    // returned index is where it actually went.
    if (index < 0 || index > count()) index = count();
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, image);
    insertItem(index, item);
    return index;
}

int CListBoxEx::GetItemImage(int index) const {
    const QListWidgetItem* it = item(index);
    // -1 here means there is no item at that index; it is also the value stored for an item
    // without an image.
    return it != nullptr ? it->data(Qt::UserRole).toInt() : -1;
}
