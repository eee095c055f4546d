#include "ui/widgets/IconMenu.h"

#include <QFontMetrics>

#include "platform/base/Bytes.h"

CIconMenu::CIconMenu(QWidget* parent) : QMenu(parent) {}
CIconMenu::~CIconMenu() = default;

QAction* CIconMenu::AppendMenu(UINT id, const QString& text) {
    QAction* action = addAction(text);
    action->setData(static_cast<qulonglong>(id));
    return action;
}

QAction* CIconMenu::AppendSeparator() { return addSeparator(); }

UINT CIconMenu::CommandOf(const QAction* action) {
    if (action == nullptr || action->isSeparator() || action->menu() != nullptr) return 0;
    return static_cast<UINT>(action->data().toULongLong());
}

bool CIconMenu::LoadToolbar(int /*resourceId*/) {
    // The program carries no toolbar resources.
    return false;
}

bool CIconMenu::LoadToolbar(std::span<const std::uint8_t> resource, const QImage& bitmap) {
    if (resource.size() < 8 || bitmap.isNull()) return false;
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(resource[at] | resource[at + 1] << 8); };
    const int width = u16(2), height = u16(4), count = u16(6);
    if (width == 0 || height == 0 || resource.size() < 8 + 2 * static_cast<std::size_t>(count)) return false;
    iconSize_ = QSize(width, height);
    icons_ = CImageList(width, height);
    icons_.Add(bitmap, 0x00C0C0C0);
    int next = 0;
    for (int i = 0; i < count; ++i) {
        const UINT id = u16(8 + 2 * static_cast<std::size_t>(i));
        if (id != 0) iconMap_.push_back({next++, id});
    }
    return true;
}

void CIconMenu::PrepareMenu() {
    entries_.clear();
    Prepare(this, 0);
}

void CIconMenu::Prepare(QMenu* menu, int depth) {
    const auto actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* action = *it;
        Entry entry;
        if (action->menu() != nullptr) {
            Prepare(action->menu(), depth + 1);
            if (depth < 1 || action->text().isEmpty()) continue;
            entry = {depth == 1 ? kKindTopPopup : kKindNestedPopup, depth == 1 ? kKindTopPopup : kKindNestedPopup,
                     action->text().left(kMaxText)};
        } else if (action->isSeparator()) {
            entry = {kKindSeparator, kKindSeparator, QStringLiteral("--")};
        } else {
            const UINT id = CommandOf(action);
            int icon = -1;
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
        const auto state = handler ? handler(CommandOf(action)) : std::nullopt;
        action->setEnabled(state.value_or(false));
    }
}

QSize CIconMenu::MeasureItem(const Entry& entry) const {
    if (entry.iconOrKind == kKindSeparator) return {10, 6};
    if (entry.text.isEmpty()) return {100, iconSize_.height() + 5};
    const QFontMetrics fm(font());
    if (entry.iconOrKind == kKindTopPopup) return fm.size(Qt::TextSingleLine, entry.text);
    const QSize text = fm.size(Qt::TextExpandTabs, entry.text);
    const int height = std::max(iconSize_.height() + 5, text.height());
    return {text.width() + 17 + std::max(iconSize_.width(), height), height};
}
