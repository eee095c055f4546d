#include "platform/win/MainThreadObject.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <thread>

#include "platform/win/MessageQueue.h"
#include "platform/win/TimerService.h"

namespace win::detail {

namespace {

std::atomic<MainThreadObject*> g_instance{nullptr};
std::atomic<bool> g_mainKnown{false};
std::thread::id g_mainThread;  // written once, before g_mainKnown is set

void CreateWithApplication() { MainThreadObject::CreateOnMainThread(); }

}  // namespace

// Runs in the QCoreApplication's constructor, on its thread (or at once when
// the application already exists as this library is loaded).
Q_COREAPP_STARTUP_FUNCTION(CreateWithApplication)

MainThreadObject* MainThreadObject::Get() { return g_instance.load(); }

void MainThreadObject::CreateOnMainThread() {
    if (g_instance.load() || !QCoreApplication::instance()) return;
    g_mainThread = std::this_thread::get_id();
    g_mainKnown.store(true);
    g_instance.store(new MainThreadObject);  // lives as long as the process
    // Messages queued before the application existed.
    MessageQueue::Instance().WakeIfPending();
}

bool MainThreadObject::IsCurrentThreadMain(bool* known) {
    *known = g_mainKnown.load();
    return *known && g_mainThread == std::this_thread::get_id();
}

MainThreadObject::MainThreadObject()
    : notifier_(new QSocketNotifier(wake_.Fd(), QSocketNotifier::Read, this)), timer_(new QTimer(this)) {
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { OnWoken(); });
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, this, [] { TimerService::Instance().FireDue(); });
}

void MainThreadObject::PostWake() { wake_.Set(); }

void MainThreadObject::PostRearm() {
    rearm_.store(true);
    wake_.Set();
}

void MainThreadObject::OnWoken() {
    if (!wake_.TryTake()) return;
    if (rearm_.exchange(false)) TimerService::Instance().Rearm();
    MessageQueue::Instance().OnWake();
}

void MainThreadObject::ArmTimer(long long delayMs) {
    if (delayMs < 0) {
        timer_->stop();
        return;
    }
    timer_->start(static_cast<int>(std::min<long long>(delayMs, INT_MAX)));
}

}  // namespace win::detail
