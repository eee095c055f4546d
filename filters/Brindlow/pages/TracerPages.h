// The tracer's three property pages ("Graph Info", "Filter Tracer",
// "MyOutput"), registered with the property frame of the host program.
#pragma once

namespace tracerpages {

// Registers the page classes named by the tracer (main thread, once or more).
void RegisterTracerPages();

}  // namespace tracerpages
