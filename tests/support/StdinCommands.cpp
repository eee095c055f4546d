/*
 * A reader thread splits standard input into lines and queues them under mutex_, then posts
 * kLinesReady to the inbox window target. The main thread drains the queue in OnLinesReady and
 * hands each line to the handler. End of input sets ended_, and a final post lets the drain quit
 * the Qt loop once the queue is empty.
 */
#include "support/StdinCommands.h"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>

namespace {
constexpr UINT kLinesReady = WM_USER + 1;
}

StdinCommands::StdinCommands(Handler handler)
    : handler_(std::move(handler)),
      inbox_([this](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == kLinesReady ? OnLinesReady() : 0; }) {
    reader_.Start([this](const Event& stop) { Read(stop); });
}

StdinCommands::~StdinCommands() {
    reader_.RequestStop();
    reader_.Join();
}

LRESULT StdinCommands::OnLinesReady() {
    for (;;) {
        std::string line;
        {
            std::lock_guard lock(mutex_);
            if (lines_.empty()) {
                if (ended_) QCoreApplication::quit();
                return 0;
            }
            line = std::move(lines_.front());
            lines_.pop_front();
        }
        if (!handler_(line)) {
            QCoreApplication::quit();
            return 0;
        }
    }
}

void StdinCommands::Read(const Event& stop) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        // A stop or failed wait returns without setting ended_ or posting, so stopping from the
        // destructor does not quit the event loop.
        if (WaitFdOrStop(STDIN_FILENO, POLLIN, stop) != FdWait::Ready) return;
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::lock_guard lock(mutex_);
        // Only complete lines are queued; a trailing piece without a newline stays in pending and
        // is dropped when input ends.
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
            lines_.push_back(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
        win::PostMessage(inbox_.Hwnd(), kLinesReady, 0, 0);
    }
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    win::PostMessage(inbox_.Hwnd(), kLinesReady, 0, 0);
}
