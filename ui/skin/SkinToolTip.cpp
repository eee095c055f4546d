/*
 * Keeps the tool rectangles and texts of the skinned window and shows a Qt tool-tip for the one
 * under the pointer. Lookups go newest first. AddTool removes an older entry with the same id, so
 * ids stay unique. While inactive, any shown tip is hidden and every lookup finds nothing.
 */
#include "SkinToolTip.h"

#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "platform/gdi/GdiObjects.h"

BOOL CSkinToolTip::Create(QWidget* owner) {
    owner_ = owner;
    return owner != nullptr;
}

void CSkinToolTip::Activate(BOOL active) {
    active_ = active != FALSE;
    if (!active_) Hide();
}

BOOL CSkinToolTip::AddTool(UINT id, const CRect& rect, WStringView text) {
    DelTool(id);
    tools_.push_back({id, rect, WString(text)});
    return TRUE;
}

void CSkinToolTip::DelTool(UINT id) {
    std::erase_if(tools_, [id](const Tool& t) { return t.id == id; });
}

void CSkinToolTip::DelAllTools() {
    tools_.clear();
    Hide();
}

const CSkinToolTip::Tool* CSkinToolTip::ToolAt(CPoint point) const {
    if (!active_) return nullptr;
    for (auto it = tools_.rbegin(); it != tools_.rend(); ++it)
        if (it->rect.PtInRect(point) && !it->text.empty()) return &*it;
    return nullptr;
}

bool CSkinToolTip::ShowAt(QPoint pos, QPoint globalPos) const {
    const Tool* tool = ToolAt(CPoint(pos.x(), pos.y()));
    if (tool == nullptr) {
        Hide();
        return false;
    }
    // Passing the tool's rectangle makes Qt hide the tip once the pointer leaves that area.
    QToolTip::showText(globalPos, QString::fromStdU16String(tool->text), owner_, ToQRect(tool->rect));
    return true;
}

void CSkinToolTip::Hide() const {
    if (QToolTip::isVisible()) QToolTip::hideText();
}
