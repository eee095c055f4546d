#include "station/protocol/CClassSocket.h"

// Starts from the base modes and switches only the file-command type to Direct delivery on the
// receive thread.
classroom::DeliveryModes CClassSocket::Modes() const {
    auto modes = CMultiCastSocket::Modes();
    modes[classroom::kTypeFileCommand] = classroom::DeliveryMode::Direct;
    return modes;
}
