/*
 * Turns a QMenu tree into owner-drawn entries with icons. LoadToolbar reads an icon strip and a
 * list of command ids. PrepareMenu records one Entry per action, in step with the actions, and
 * installs a CIconMenuStyle on each menu. MeasureItem and DrawItem size and paint those entries
 * from the recorded kind, icon and text. UpdateMenuUI enables each command through a handler.
 */
#include "ui/widgets/IconMenu.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/base/Bytes.h"
#include "ui/widgets/Draw3d.h"
#include "ui/widgets/IconMenuStyle.h"

namespace {
// The check mark shown for a checked entry without an icon.
QPixmap MakeCheckMark() {
    QPixmap mark(8, 8);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setPen(QPen(Qt::black, 1));
    // Each stroke is drawn twice, one pixel lower the second time, so the tick is two pixels
    // thick.
    for (int dy = 0; dy < 2; ++dy) {
        p.drawLine(0, 3 + dy, 2, 5 + dy);
        p.drawLine(2, 5 + dy, 6, 1 + dy);
    }
    return mark;
}
}  // namespace

CIconMenu::CIconMenu(QWidget* parent)
    : QMenu(parent),
      menuFont_(font()),
      text_(GetSysColor(COLOR_MENUTEXT)),
      selectedText_(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      imageBackground_(GetSysColor(COLOR_BTNFACE)),
      menuBackground_(GetSysColor(COLOR_MENU)),
      selectedBackground_(GetSysColor(COLOR_HIGHLIGHT)),
      lightEdge_(GetSysColor(COLOR_BTNHIGHLIGHT)),
      darkEdge_(GetSysColor(COLOR_BTNSHADOW)),
      disabledText_(GetSysColor(COLOR_GRAYTEXT)),
      checkMark_(MakeCheckMark()) {
    boldFont_ = menuFont_;
    boldFont_.setWeight(QFont::Bold);
}
CIconMenu::~CIconMenu() = default;

QAction* CIconMenu::AppendMenu(UINT id, const QString& text) {
    QAction* action = addAction(text);
    // The command id is kept in the action's data; CommandOf reads it back.
    action->setData(static_cast<qulonglong>(id));
    return action;
}

QAction* CIconMenu::AppendSeparator() { return addSeparator(); }

UINT CIconMenu::CommandOf(const QAction* action) {
    // Null actions, separators and submenu actions all give command 0.
    if (action == nullptr || action->isSeparator() || action->menu() != nullptr) return 0;
    return static_cast<UINT>(action->data().toULongLong());
}

bool CIconMenu::LoadToolbar(int /*resourceId*/) {
    // The program carries no toolbar resources.
    return false;
}

bool CIconMenu::LoadToolbar(std::span<const std::uint8_t> resource, const QImage& bitmap) {
    if (resource.size() < 8 || bitmap.isNull()) return false;
    // Reads little-endian 16-bit values: width, height and count are at offsets 2, 4 and 6. The
    // ids follow from offset 8, and the size check makes sure all count of them are present.
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(resource[at] | resource[at + 1] << 8); };
    const int width = u16(2), height = u16(4), count = u16(6);
    if (width == 0 || height == 0 || resource.size() < 8 + 2 * static_cast<std::size_t>(count)) return false;
    iconSize_ = QSize(width, height);
    icons_ = CImageList(width, height);
    icons_.Add(bitmap, 0x00C0C0C0);
    int next = 0;
    for (int i = 0; i < count; ++i) {
        const UINT id = u16(8 + 2 * static_cast<std::size_t>(i));
        // Zero ids take no icon, so icon indexes count only non-zero ids. For example, ids 5, 0, 7
        // map icon 0 to 5 and icon 1 to 7.
        if (id != 0) iconMap_.push_back({next++, id});
    }
    return true;
}

void CIconMenu::PrepareMenu() {
    // Both lists are rebuilt from scratch, so calling PrepareMenu again does not duplicate
    // entries.
    entries_.clear();
    entryActions_.clear();
    Prepare(this, 0);
}

const CIconMenu::Entry* CIconMenu::EntryOf(const QAction* action) const {
    if (action == nullptr) return nullptr;
    for (std::size_t i = 0; i < entryActions_.size(); ++i) {
        if (entryActions_[i] == action) return &entries_[i];
    }
    return nullptr;
}

void CIconMenu::Prepare(QMenu* menu, int depth) {
    // The menu and its submenus draw their recorded entries themselves.
    if (dynamic_cast<CIconMenuStyle*>(menu->style()) == nullptr) {
        auto* style = new CIconMenuStyle(this);
        style->setParent(menu);
        menu->setStyle(style);
    }
    const auto actions = menu->actions();
    // Actions are walked backwards and each is inserted at the front of both lists. This keeps
    // entries_ and entryActions_ at the same index, which EntryOf relies on.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* action = *it;
        Entry entry;
        if (action->menu() != nullptr) {
            Prepare(action->menu(), depth + 1);
            // Submenu actions of the root menu, and those with no text, get no entry after their
            // submenu is prepared. In a menu one level down they become top popups, and deeper
            // they become nested popups.
            if (depth < 1 || action->text().isEmpty()) continue;
            entry = {depth == 1 ? kKindTopPopup : kKindNestedPopup, depth == 1 ? kKindTopPopup : kKindNestedPopup,
                     action->text().left(kMaxText)};
        } else if (action->isSeparator()) {
            entry = {kKindSeparator, kKindSeparator, QStringLiteral("--")};
        } else {
            const UINT id = CommandOf(action);
            int icon = -1;
            // The entry takes the icon mapped to its command, or -1 when none matches.
            for (const auto& [index, command] : iconMap_) {
                if (command == id) {
                    icon = index;
                    break;
                }
            }
            entry = {icon, static_cast<int>(id), action->text().left(kMaxText)};
            if (const QPixmap* image = icons_.Image(icon)) action->setIcon(QIcon(*image));
        }
        entries_.insert(entries_.begin(), entry);
        entryActions_.insert(entryActions_.begin(), action);
    }
}

void CIconMenu::UpdateMenuUI(const UpdateHandler& handler) { Update(this, handler); }

void CIconMenu::Update(QMenu* menu, const UpdateHandler& handler) {
    const auto actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* action = *it;
        if (action->menu() != nullptr) {
            Update(action->menu(), handler);
            continue;
        }
        if (action->isSeparator()) continue;
        // Actions get no entry enabled unless the handler returns true: a missing handler or an
        // empty answer disables the action. Submenu actions themselves are not changed.
        const auto state = handler ? handler(CommandOf(action)) : std::nullopt;
        action->setEnabled(state.value_or(false));
    }
}

QSize CIconMenu::MeasureItem(const Entry& entry) const {
    if (entry.iconOrKind == kKindSeparator) return {10, 6};
    // An entry without text is 100 wide and as tall as an icon plus 5.
    if (entry.text.isEmpty()) return {100, iconSize_.height() + 5};
    const QFontMetrics fm(font());
    if (entry.iconOrKind == kKindTopPopup) return fm.size(Qt::TextSingleLine, entry.text);
    const QSize text = fm.size(Qt::TextExpandTabs, entry.text);
    const int height = std::max(iconSize_.height() + 5, text.height());
    // The row is as tall as the icon plus 5 or the text, whichever is more. The width adds a
    // square icon column at least that tall, plus 17. For example, a 16x15 icon with 80x14 text
    // gives height 20 and width 80 + 17 + 20 = 117.
    return {text.width() + 17 + std::max(iconSize_.width(), height), height};
}

void CIconMenu::DrawText(QPainter& p, const QRect& area, const QString& text, int flags, COLORREF colour,
                         const ItemState& state) const {
    // Disabled text that is not selected is drawn embossed; disabled and selected, it is drawn in
    // the menu background colour.
    if (state.disabled && !state.selected) {
        // Embossed: the light edge one pixel right and down, then the grey text.
        p.setPen(ToQColor(lightEdge_));
        p.drawText(area.translated(1, 1), flags, text);
        p.setPen(ToQColor(disabledText_));
    } else if (state.disabled) {
        p.setPen(ToQColor(menuBackground_));
    } else {
        p.setPen(ToQColor(colour));
    }
    p.drawText(area, flags, text);
}

void CIconMenu::DrawItem(QPainter& p, const QRect& r, const Entry& entry, const ItemState& state) const {
    p.save();
    p.setFont(state.isDefault ? boldFont_ : menuFont_);
    // right and bottom are exclusive, matching draw3d::Ltrb.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    if (entry.iconOrKind == kKindSeparator) {
        draw3d::Line(p, left + 2, top + 2, right - 2, top + 2, darkEdge_);
        draw3d::Line(p, left + 2, top + 3, right - 2, top + 3, lightEdge_);
        p.restore();
        return;
    }
    const int flags = Qt::TextShowMnemonic;
    if (entry.iconOrKind == kKindTopPopup) {
        draw3d::Fill(p, r, menuBackground_);
        // A selected, enabled top popup is drawn sunken, with its text shifted 2 right and 1 down.
        const bool pressed = state.selected && !state.disabled;
        if (pressed) draw3d::Rect3d(p, r, darkEdge_, lightEdge_);
        DrawText(p, pressed ? r.translated(2, 1) : r, entry.text, flags | Qt::AlignCenter, text_, state);
        p.restore();
        return;
    }
    // The icon or check area is a square as wide as the row is tall, at the left; the text starts
    // one pixel after it.
    const QRect square = draw3d::Ltrb(left, top, left + r.height(), bottom);
    QRect textArea = draw3d::Ltrb(square.left() + square.width() + 1, top, right, bottom);
    const bool hasIcon = entry.iconOrKind >= 0 && icons_.Image(entry.iconOrKind) != nullptr;
    const bool hasMark = hasIcon || state.checked;
    const COLORREF colour = state.selected ? selectedText_ : text_;
    // With an icon or a check mark only the text area is filled, and the square is left for the
    // mark.
    draw3d::Fill(p, hasMark ? textArea : r, state.selected ? selectedBackground_ : menuBackground_);

    if (hasIcon) {
        if (state.selected && !state.disabled) {
            draw3d::Rect3d(p, square, lightEdge_, darkEdge_);
        } else {
            draw3d::Frame(p, square, menuBackground_);
        }
        const QSize size = icons_.ImageSize();
        const QPoint at(square.left() + (square.width() - size.width()) / 2,
                        square.top() + (square.height() - size.height()) / 2);
        // The icon is centred in the square and drawn in its disabled form when the entry is
        // disabled.
        icons_.Draw(p, entry.iconOrKind, at, state.disabled);
    } else if (state.checked) {
        p.drawPixmap(square.left() + (square.width() - checkMark_.width()) / 2,
                     square.top() + (square.height() - checkMark_.height()) / 2 - 2, checkMark_);
    }

    const int textHeight = QFontMetrics(p.font()).height();
    // The text keeps 2 pixels on the left and 15 on the right, and is centred vertically for the
    // current font's height.
    textArea = draw3d::Ltrb(textArea.left() + 2, textArea.top(), textArea.left() + textArea.width() - 15,
                            textArea.top() + textArea.height());
    textArea.translate(0, (textArea.height() - textHeight) / 2);
    // Text after a tab is drawn right-aligned in the same area, and the part before it
    // left-aligned.
    const int tab = static_cast<int>(entry.text.indexOf(QLatin1Char('\t')));
    if (tab < 0) {
        DrawText(p, textArea, entry.text, flags | Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, colour, state);
    } else {
        DrawText(p, textArea, entry.text.left(tab), flags | Qt::AlignLeft | Qt::AlignTop, colour, state);
        DrawText(p, textArea, entry.text.mid(tab + 1), flags | Qt::AlignRight | Qt::AlignTop, colour, state);
    }
    p.restore();
}
