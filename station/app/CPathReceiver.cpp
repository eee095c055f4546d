/*
 * Runs a stoppable thread that reads paths from the pipe and keeps only the latest non-empty one
 * under a mutex. Each kept path posts a bare message to the target window, whose handler collects
 * the path with Take.
 */
#include "station/app/CPathReceiver.h"

#include "platform/base/DebugLog.h"
#include "platform/win/Messages.h"
#include "station/app/CPipeChannel.h"

bool CPathReceiver::Start(CPipeChannel& pipe, HWND target, UINT message) {
    // The pipe is captured by reference and used on the thread until Stop joins it.
    return thread_.Start([this, &pipe, target, message](const Event& stop) { Run(pipe, target, message, stop); });
}

void CPathReceiver::Stop() {
    thread_.RequestStop();
    thread_.Join();
}

std::optional<WString> CPathReceiver::Take() {
    std::lock_guard lock(mutex_);
    // Moving leaves the optional engaged, so reset is needed for a second Take to return nullopt.
    std::optional<WString> path = std::move(pending_);
    pending_.reset();
    return path;
}

void CPathReceiver::Run(CPipeChannel& pipe, HWND target, UINT message, const Event& stop) {
    while (!stop.IsSet()) {
        if (!pipe.IsOpen()) {
            // No pipe: nothing can arrive; wait for the end.
            stop.Wait();
            return;
        }
        WString path;
        if (pipe.ReadPipe(path, stop)) {
            if (!path.empty()) {
                DebugLogf("pipe", "path handed over: %s", ToUtf8(path).c_str());
                {
                    std::lock_guard lock(mutex_);
                    pending_ = std::move(path);  // a later hand-over wins
                }
                win::PostMessage(target, message, 0, 0);
            }
        }
        // A short pause between clients, cut short by the stop.
        stop.Wait(Milliseconds(10));
    }
}
