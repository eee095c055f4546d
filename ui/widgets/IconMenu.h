// A pop-up menu whose entries carry an icon taken from a toolbar picture by
// their command id, with a record per converted entry (icon index or kind,
// command id, text of at most 128 characters). The side bar's context menu
// is its one user. Entries are enabled through the owner's update handler;
// an entry without a handler is disabled. Converted entries are measured and
// drawn by the menu itself (classic flat highlight, embossed when disabled).
#pragma once
#include <QFont>
#include <QMenu>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/WinTypes.h"
#include "ui/widgets/ImageList.h"
#include "ui/widgets/SysColors.h"

class QPainter;

class CIconMenu : public QMenu {
public:
    static constexpr int kKindSeparator = -3;
    static constexpr int kKindTopPopup = -4;
    static constexpr int kKindNestedPopup = -2;
    static constexpr int kMaxText = 128;

    struct Entry {
        int iconOrKind = -1;  // icon index (-1 none) or one of the kinds
        int idOrKind = 0;     // command id
        QString text;
    };
    // How an entry is shown when drawn.
    struct ItemState {
        bool selected = false;
        bool disabled = false;
        bool checked = false;
        bool isDefault = false;
    };
    // The owner's update handler: whether the entry is enabled, nothing when
    // the owner has no handler for the id.
    using UpdateHandler = std::function<std::optional<bool>(UINT id)>;

    explicit CIconMenu(QWidget* parent = nullptr);
    ~CIconMenu() override;

    QAction* AppendMenu(UINT id, const QString& text);
    QAction* AppendSeparator();

    // The toolbar resource with this id among the program's resources;
    // false (menu unchanged) when there is none.
    bool LoadToolbar(int resourceId);
    // A toolbar resource: u16 version, u16 width, u16 height, u16 count n,
    // n u16 command ids (0 = separator); the picture holds the buttons side
    // by side, light grey RGB(192,192,192) transparent. False when the bytes
    // are short or the picture is missing.
    bool LoadToolbar(std::span<const std::uint8_t> resource, const QImage& bitmap);
    // Converts every entry (submenus first) into a record; entries keep their state.
    void PrepareMenu();
    void UpdateMenuUI(const UpdateHandler& handler);
    // The command id of an action of this menu (0 for separators and others).
    static UINT CommandOf(const QAction* action);

    const std::vector<Entry>& Entries() const { return entries_; }
    QSize IconSize() const { return iconSize_; }
    // The size an entry asks for (owner-draw measuring).
    QSize MeasureItem(const Entry& entry) const;
    // Draws an entry into its rectangle: separator lines, a centred top-level
    // popup entry, or icon (or check mark), highlight and text of a command.
    void DrawItem(QPainter& p, const QRect& rect, const Entry& entry, const ItemState& state) const;
    // The record of an action of this menu or its submenus; null when the
    // action was not converted (it is then drawn by the menu style).
    const Entry* EntryOf(const QAction* action) const;

private:
    void Prepare(QMenu* menu, int depth);
    void Update(QMenu* menu, const UpdateHandler& handler);
    void DrawText(QPainter& p, const QRect& area, const QString& text, int flags, COLORREF colour,
                  const ItemState& state) const;

    QFont boldFont_;
    QFont menuFont_;
    COLORREF text_, selectedText_, imageBackground_, menuBackground_, selectedBackground_, lightEdge_,
        darkEdge_, disabledText_;
    QPixmap checkMark_;

    QSize iconSize_{20, 20};
    CImageList icons_;
    std::vector<std::pair<int, UINT>> iconMap_;  // {icon index, command id}
    std::vector<Entry> entries_;
    std::vector<const QAction*> entryActions_;  // the action of each record
};
