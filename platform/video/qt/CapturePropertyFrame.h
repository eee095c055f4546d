// Our own property frame for cameras: a dialog with one tab per page the
// camera filter names: "Controls" (brightness, contrast and the other user
// controls, changed on the device as they move), "Formats" (the camera's
// pixel formats and frame sizes) and "Inputs" (the video input in use).
// Objects that are no camera get no frame.
#pragma once
#include <QDialog>

#include "platform/dshow/CaptureInterfaces.h"

namespace video {

// The frame for the object's pages (not shown; the caller owns it), or null.
QDialog* CreateCapturePropertyFrame(QWidget* owner, IUnknown* object, const CAUUID& pages);
// Shows the frame modally at (x, y) relative to the owner (the capture-device
// manager's opener); E_NOINTERFACE for an object that is no camera.
HRESULT ShowCapturePropertyFrame(QWidget* owner, int x, int y, IUnknown* object, const CAUUID& pages);

}  // namespace video
