/*
 * Routes the drawing and measuring of menu items to the owning icon menu. Drawing finds the action
 * under the item, and when the menu holds a record for it, builds the item's shown state from the
 * style option and hands it to DrawItem. Measuring builds a temporary record from the option alone
 * and asks MeasureItem. Everything else falls through to the proxied style.
 */
#include "ui/widgets/IconMenuStyle.h"

#include <QStyleOptionMenuItem>

#include "ui/widgets/IconMenu.h"

CIconMenuStyle::CIconMenuStyle(CIconMenu* owner) : owner_(owner) {}

void CIconMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (element == CE_MenuItem && item != nullptr && menu != nullptr && owner_ != nullptr) {
        // The option carries no action, so the action is found by position; the centre of the
        // item's own rectangle always lies inside it.
        const QAction* action = menu->actionAt(item->rect.center());
        if (const CIconMenu::Entry* entry = owner_->EntryOf(action)) {
            CIconMenu::ItemState state;
            state.selected = (item->state & State_Selected) != 0;
            state.disabled = (item->state & State_Enabled) == 0;
            state.checked = action->isCheckable() && action->isChecked();
            state.isDefault = menu->defaultAction() == action;
            owner_->DrawItem(*painter, item->rect, *entry, state);
            return;
        }
    }
    // Also reached once the owner menu is destroyed, because owner_ is a QPointer and then reads
    // null.
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize CIconMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuItem && item != nullptr && owner_ != nullptr) {
        // Measuring sees no action; the option tells the entry's kind and text.
        CIconMenu::Entry entry;
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            entry = {CIconMenu::kKindSeparator, CIconMenu::kKindSeparator, QStringLiteral("--")};
        } else {
            // Only whether an icon is present is passed on, as index 0 or -1, and the command id
            // is left at 0.
            entry = {item->icon.isNull() ? -1 : 0, 0, item->text};
        }
        return owner_->MeasureItem(entry);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}
