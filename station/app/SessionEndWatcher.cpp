/*
 * Hands signals over to the Qt main thread through a pipe. The handler writes the signal number as
 * one byte to the write end, and a socket notifier on the read end calls OnReadable, which passes
 * each byte to the handler. g_writeFd links the process-wide signal handler to the one watcher's
 * pipe.
 */
#include "station/app/SessionEndWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end the signal handler reports to; -1 while no watcher exists.
std::atomic<int> g_writeFd{-1};

void OnSignal(int signal) {
    const int fd = g_writeFd.load();
    if (fd < 0) return;
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int saved = errno;
    // The pipe is non-blocking, so a full pipe drops the byte instead of stalling the interrupted
    // thread; errno is restored because the interrupted code may still be reading it.
    const ssize_t n = ::write(fd, &byte, 1);  // async-signal-safe
    (void)n;
    errno = saved;
}

}  // namespace

SessionEndWatcher::SessionEndWatcher(Handler handler) : handler_(std::move(handler)) {
    int fds[2];
    // If the pipe cannot be made, no signal handler is installed and the default actions stay.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_.Reset(fds[0]);
    writeFd_.Reset(fds[1]);
    g_writeFd.store(writeFd_.Get());
    notifier_ = new QSocketNotifier(readFd_.Get(), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

SessionEndWatcher::~SessionEndWatcher() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Defaults go back before g_writeFd is cleared and the pipe is closed, so no new signal
    // reaches OnSignal after that.
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
    g_writeFd.store(-1);
    // The notifier goes before the descriptor it watches is closed.
    delete notifier_;
    readFd_.Reset();
    writeFd_.Reset();
}

void SessionEndWatcher::OnReadable() {
    unsigned char bytes[16];
    // Reads up to 16 signals per wake-up; with nothing left, the non-blocking read gives -1 and no
    // handler is called.
    const ssize_t n = ::read(readFd_.Get(), bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i)
        if (handler_) handler_(bytes[i]);
}
