// The tracer window "Filter Tracer Ver 1.0" of a Qt host: the face of the
// tracer's CTracerWindow (TracerView.h). A program that links this library
// exports LxBrindlowCreateTracerView, so the tracers it creates find it; the
// window lives on the user-interface thread and every call from the tracer's
// threads is queued to it. Without a QApplication there is no window.
#pragma once
#include "filters/Brindlow/TracerView.h"

namespace tracerpages {

// The factory itself (what the exported symbol calls); null without a QApplication.
ITracerView* CreateTracerWindowView(ITracerControl* control);

}  // namespace tracerpages
