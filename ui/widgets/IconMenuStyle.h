// The style of an icon menu and its submenus: entries that carry a record
// are measured and drawn by the menu itself, everything else (the panel,
// entries without a record) by the application style.
#pragma once
#include <QPointer>
#include <QProxyStyle>

class CIconMenu;

class CIconMenuStyle : public QProxyStyle {
public:
    explicit CIconMenuStyle(CIconMenu* owner);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

private:
    QPointer<CIconMenu> owner_;
};
