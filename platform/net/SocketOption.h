// setsockopt for one value of any option type; the only place it is called.
#pragma once
#include <sys/socket.h>

namespace net {

template <typename T>
bool SetSocketOption(int fd, int level, int name, const T& value) {
    return fd >= 0 && ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

}  // namespace net
