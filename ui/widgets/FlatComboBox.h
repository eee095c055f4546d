// A combo box drawn flat that lights up (raised drop-down frame) while the
// mouse is over it or it has the focus, looks pressed while the left button
// is down, and completes typed text from its list (the completed part
// selected). Used by the pages of the setup sheet.
#pragma once
#include <QComboBox>

#include "platform/base/WinTypes.h"
#include "platform/gdi/GdiTypes.h"

class CFlatComboBox : public QComboBox {
public:
    enum Look { kNormal = 1, kRaised = 2, kPressed = 3 };

    explicit CFlatComboBox(QWidget* parent = nullptr, bool editable = false);

    void SetAutoComplete(bool on) { autoComplete_ = on; }
    // The look last drawn (0 before the first paint); a disabled box draws
    // no drop-down frame and reports kNormal.
    int LastLook() const { return lastLook_; }
    bool IsLit() const { return lit_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnEditUpdate(const QString& text);
    void DrawFrame(QPainter& p, int look);
    int CurrentLook() const;

    int arrowWidth_ = 16;
    bool leftDown_ = false;
    bool lit_ = false;
    bool hasFocus_ = false;
    bool hover_ = false;
    bool autoComplete_ = true;
    int lastLook_ = 0;
    COLORREF highlight_, shadow_, face_;
};
