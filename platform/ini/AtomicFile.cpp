/*
 * Replaces a file by writing a uniquely named temporary file beside it, copying the old permission
 * bits, syncing it and renaming it over the target, then syncing the folder so the rename itself
 * lasts. A failure at any step up to the rename removes the temporary file and leaves the target
 * as it was.
 */
#include "AtomicFile.h"
#include "platform/base/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdlib>

namespace ini {

namespace {

// Only a symbolic link is resolved, so the rename replaces its final target; when realpath fails
// the path is used as given.
std::string ResolveLink(const std::string& path) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates a fresh temporary file beside target; the kernel applies the umask
// to its 0666 mode, as for any new file.
int CreateTemporary(const std::string& prefix, std::string& name) {
    // Names differ by pid across processes and by this shared counter within one; O_EXCL refuses
    // an existing name, the only case that is retried.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    std::string target = ResolveLink(path);
    auto slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return false;

    std::string name;
    UniqueFd fd(CreateTemporary((slash == std::string::npos ? std::string() : folder) + "." + base, name));
    if (!fd) return false;

    struct stat old{};
    bool ok = true;
    if (stat(target.c_str(), &old) == 0) ok = fchmod(fd.Get(), old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd.Get(), bytes) && fsync(fd.Get()) == 0;
    // Close runs before ok is tested, so the descriptor is closed on every path and a failed close
    // fails the write.
    ok = fd.Close() && ok;
    if (ok) ok = rename(name.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(name.c_str());
        return false;
    }
    UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd) fsync(dirFd.Get());
    return true;
}

}  // namespace ini
