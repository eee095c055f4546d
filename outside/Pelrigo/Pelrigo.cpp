// Stand-in for the mirror display driver control. There is no mirror display
// driver on this platform: the library records each request it gets.
#include "outside/common/OutsideLog.h"

LX_OUTSIDE_EXPORT void LoadDriver() { outside::LogCall("Pelrigo", "LoadDriver"); }

LX_OUTSIDE_EXPORT void UnloadDriver() { outside::LogCall("Pelrigo", "UnloadDriver"); }
