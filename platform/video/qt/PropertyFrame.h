// The property frame of the program's tools: one tab per property page an
// object names (ISpecifyPropertyPages) for which a page class is registered
// here, with OK, Cancel and Apply. Objects whose pages are all unknown but
// that are cameras get the camera frame (CapturePropertyFrame.h).
#pragma once
#include <QDialog>
#include <QWidget>
#include <functional>

#include "platform/dshow/CaptureInterfaces.h"

namespace video {

// A page shown in the frame. The frame connects it to the object, activates
// it, applies it when it is dirty and disconnects it before it goes.
class PropertyPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QString Title() const = 0;
    // E_NOINTERFACE when the object is not one the page can show.
    virtual HRESULT Connect(IUnknown* object) = 0;
    virtual void Disconnect() = 0;
    virtual void Activate() = 0;
    virtual HRESULT Apply() = 0;
    bool IsDirty() const { return dirty_; }
    void ClearDirty() { SetDirty(false); }

signals:
    void DirtyChanged(bool dirty);

protected:
    void SetDirty(bool dirty = true) {
        dirty_ = dirty;
        emit DirtyChanged(dirty);
    }

private:
    bool dirty_ = false;
};

using PropertyPageFactory = std::function<PropertyPage*()>;
// Registers the page class of a page id (main thread, before frames open).
void RegisterPropertyPage(const CLSID& page, PropertyPageFactory factory);

// The frame for the object's pages, captioned caption (not shown; the caller
// owns it), or null when the object names no page that can be shown.
QDialog* CreatePropertyFrame(QWidget* owner, const QString& caption, IUnknown* object);
// Shows that frame modally; E_NOINTERFACE when there is none.
HRESULT ShowPropertyFrame(QWidget* owner, const QString& caption, IUnknown* object);

}  // namespace video
