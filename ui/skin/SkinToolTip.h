// The tool-tip control of the skinned window: one tool per skin control (its
// id, window rectangle and text). The window asks it for the tool under the
// pointer when Qt wants a tool-tip.
#pragma once
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/base/Text.h"
#include "platform/gdi/GdiTypes.h"


class CSkinToolTip {
public:
    struct Tool {
        UINT id = 0;
        CRect rect;  // in the owner window's coordinates
        WString text;
    };

    CSkinToolTip() = default;
    virtual ~CSkinToolTip() = default;
    CSkinToolTip(const CSkinToolTip&) = delete;
    CSkinToolTip& operator=(const CSkinToolTip&) = delete;

    // Binds the control to its owner window.
    BOOL Create(QWidget* owner);
    QWidget* Owner() const { return owner_; }
    void Activate(BOOL active);
    bool IsActive() const { return active_; }

    // Adds a tool, replacing one with the same id.
    BOOL AddTool(UINT id, const CRect& rect, WStringView text);
    void DelTool(UINT id);
    void DelAllTools();
    const std::vector<Tool>& Tools() const { return tools_; }
    // The tool under the point (the latest added wins); null when inactive or none.
    const Tool* ToolAt(CPoint point) const;

    // Shows the tip of the tool under pos (window coordinates) at globalPos,
    // or hides the tip when there is none. True when a tip is shown.
    bool ShowAt(QPoint pos, QPoint globalPos) const;
    // Hides a tip that is shown.
    void Hide() const;

private:
    QPointer<QWidget> owner_;
    bool active_ = false;
    std::vector<Tool> tools_;
};
