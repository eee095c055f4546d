// One poll on a socket plus an optional stop event, the wait every blocking
// socket call in this layer is built on.
#pragma once
#include <optional>

#include "platform/base/Event.h"

namespace net {

// Waits until fd has any of pollEvents, stop (when given) is set, or the
// time-out passes. Stop wins when both are ready.
FdWait WaitSocket(int fd, short pollEvents, const Event* stop, std::optional<Milliseconds> timeout);

}  // namespace net
