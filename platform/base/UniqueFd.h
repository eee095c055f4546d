// Owner of one file descriptor: closes it when destroyed or reset. Move-only,
// so a descriptor has exactly one owner and is closed exactly once.
#pragma once
#include <unistd.h>

#include <utility>

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    explicit operator bool() const { return Valid(); }

    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(fd_, -1); }
    // Closes the held descriptor (if any) and takes fd.
    void Reset(int fd = -1) {
        int old = std::exchange(fd_, fd);
        if (old >= 0 && old != fd) ::close(old);
    }
    // Closes the held descriptor and reports whether close succeeded (for
    // files whose last write errors only show at close). True when none held.
    bool Close() {
        int old = Release();
        return old < 0 || ::close(old) == 0;
    }

private:
    int fd_ = -1;
};
