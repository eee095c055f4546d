// An owner-drawn list box with an image per item (item data = image index,
// -1 for none): 16-pixel rows on a dark background, the image at the left
// and the text 24 pixels further right. Nothing in the program creates one.
#pragma once
#include <QListWidget>

#include "platform/gdi/GdiTypes.h"

class CImageList;

class CListBoxEx : public QListWidget {
public:
    static constexpr int kItemHeight = 16;
    static constexpr COLORREF kBackground = RGB(46, 68, 75);

    explicit CListBoxEx(QWidget* parent = nullptr);

    void SetImageList(CImageList* list) { images_ = list; viewport()->update(); }
    // Adds or inserts a string with an image (-1: none); returns its index.
    int AddString(const QString& text, int image = -1);
    int InsertString(int index, const QString& text, int image = -1);
    int GetItemImage(int index) const;
    void SetUseTabStops(bool on) { tabStops_ = on; viewport()->update(); }

private:
    friend class ListBoxExDelegate;
    CImageList* images_ = nullptr;
    bool tabStops_ = false;
};
