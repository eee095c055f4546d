// The framework's own classes: the filter graph manager, the system clock,
// the memory allocator and the platform filters (null renderer, infinite
// tee, sample grabber, test tone and test pattern sources). They live in this
// library and become creatable with CoCreateInstance through
// RegisterPlatformClasses. Their filter records carry MERIT_DO_NOT_USE, so
// intelligent connection uses them only when they are in the graph already.
#pragma once
#include "platform/com/FilterSetup.h"
#include "platform/dshow/GraphInterfaces.h"

extern const AMOVIESETUP_FILTER g_NullRendererSetup;
extern const AMOVIESETUP_FILTER g_InfTeeSetup;
extern const AMOVIESETUP_FILTER g_SampleGrabberSetup;
extern const AMOVIESETUP_FILTER g_TestToneSetup;
extern const AMOVIESETUP_FILTER g_TestPatternSetup;

namespace dshow {

// Registers the classes with the in-process class table (once per process;
// later calls do nothing).
void RegisterPlatformClasses();

}  // namespace dshow
