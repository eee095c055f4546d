// An edit box with its own text and background colours, an optional font, a
// character validator that refuses typed characters and an optional context
// menu. The main dialog's text boxes use it.
#pragma once
#include <QLineEdit>
#include <functional>
#include <memory>
#include <optional>

#include "platform/gdi/GdiTypes.h"

class QMenu;

class CEditEx : public QLineEdit {
public:
    using CharValidator = std::function<bool(QChar)>;

    explicit CEditEx(QWidget* parent = nullptr);
    ~CEditEx() override;

    // Both return the previous colour and repaint.
    COLORREF SetBkColor(COLORREF colour);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetBkColor() const { return bkColor_; }
    COLORREF GetTextColor() const { return textColor_; }
    // Null: nothing; otherwise the edit's font becomes that font.
    void SetFont(const LOGFONT* lf);
    void SetFont(int height, BYTE pitchAndFamily, const QString& faceName);
    const std::optional<LOGFONT>& GetLogFont() const { return logFont_; }
    // Takes the other edit's colours and, when it has one, its font.
    void CopySettings(const CEditEx& other);
    void SetValidator(CharValidator validator) { validator_ = std::move(validator); }
    // The menu shown on a right click (owned); null keeps the default menu.
    void SetContextMenu(QMenu* menu);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Applies the background colour (the brush of the classic control).
    virtual void CreateBackgroundBrush();

private:
    COLORREF bkColor_;
    COLORREF textColor_;
    CharValidator validator_;
    std::optional<LOGFONT> logFont_;
    std::unique_ptr<QMenu> menu_;
};
