/*
 * Maps the two skin cursor ids to Qt's arrow and pointing-hand cursors; any other id gives
 * nothing.
 */
#include "SkinCursors.h"

#include "ui/skin/SkinTypes.h"

std::optional<QCursor> LoadSkinCursor(int id) {
    switch (id) {
    case IDC_SKIN_ARROW: return QCursor(Qt::ArrowCursor);
    case IDC_SKIN_HAND: return QCursor(Qt::PointingHandCursor);
    default: return std::nullopt;
    }
}
