// Turns the signals with which a desktop session or a terminal ends the
// program (SIGTERM, SIGHUP, SIGINT) into a call on the main thread, so that
// the station ends in order (logout to the students, settings saved, mirror
// driver restored) instead of dying in the middle. One watcher per process.
#pragma once
#include <QObject>
#include <functional>

#include "platform/base/UniqueFd.h"

class QSocketNotifier;

class SessionEndWatcher final : public QObject {
public:
    using Handler = std::function<void(int signal)>;

    // Installs the signal handlers; the handler runs on the main thread for
    // each signal received. Created on the main thread.
    explicit SessionEndWatcher(Handler handler);
    // Puts back the default actions.
    ~SessionEndWatcher() override;

private:
    void OnReadable();

    Handler handler_;
    UniqueFd readFd_;
    UniqueFd writeFd_;
    QSocketNotifier* notifier_ = nullptr;
};
