/*
 * Reset skips closing when handed the descriptor it already holds; Close reports close's result.
 */
#include "platform/base/UniqueFd.h"

#include <unistd.h>

void UniqueFd::Reset(int fd) {
    int old = std::exchange(fd_, fd);
    if (old >= 0 && old != fd) ::close(old);
}

bool UniqueFd::Close() {
    int old = Release();
    return old < 0 || ::close(old) == 0;
}
