// The standard input of a test-only program driven line by line: a thread
// reads it, and each line runs on the main thread, in order, through the
// handler. A handler that returns false, or the end of the input, quits the
// Qt event loop.
#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/base/Thread.h"
#include "platform/win/Messages.h"

class StdinCommands {
public:
    using Handler = std::function<bool(const std::string& line)>;

    explicit StdinCommands(Handler handler);
    ~StdinCommands();  // stops and joins the reader
    StdinCommands(const StdinCommands&) = delete;
    StdinCommands& operator=(const StdinCommands&) = delete;

private:
    LRESULT OnLinesReady();
    void Read(const Event& stop);

    Handler handler_;
    std::mutex mutex_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    win::FunctionTarget inbox_;
    StoppableThread reader_;
};
