// lxtransfer: one side of the class-room file transfer from the command
// line. Prints one line per event; the last lines of send and collect are
// one row per student, "<address> Success" or "<address> Failed".
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "TransferOptions.h"
#include "platform/net/OwnAddress.h"
#include "station/protocol/SocketSupport.h"
#include "tools/filetransfer/CollectionStudent.h"
#include "tools/filetransfer/CollectionTeacher.h"
#include "tools/filetransfer/DistributionReceiver.h"
#include "tools/filetransfer/DistributionSender.h"

namespace {

using namespace std::chrono_literals;

std::mutex g_print;

// Appends the newline and flushes at once, so a process reading the pipe sees each event line as
// soon as it happens. The lock keeps lines from different threads whole.
void Print(const char* format, auto... args) {
    std::lock_guard lock(g_print);
    std::printf(format, args...);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Answers prompts without a person: retry until the deadline, then go on
// without the receivers concerned.
class ConsoleObserver : public ft::TransferObserver {
public:
    // With retry false, as collect passes it, every prompt is answered Ignore.
    ConsoleObserver(std::vector<ft::Receiver> rows, std::chrono::steady_clock::time_point deadline, bool retry)
        : rows_(std::move(rows)), deadline_(deadline), retry_(retry) {}

    void RowChanged(int row, const WString& status, const WString& gauge) override {
        Print("row %s %s %s", Name(row).c_str(), ToUtf8(status).c_str(), ToUtf8(gauge).c_str());
    }
    void FileText(const WString& key, const WString& path) override {
        // The space is written only when key is non-empty, so an empty key prints "file <path>".
        Print("file %s%s%s", ToUtf8(key).c_str(), key.empty() ? "" : " ", ToUtf8(path).c_str());
    }
    ft::PromptAnswer Ask(ft::PromptKind kind, const std::vector<int>& rows, const Event& stop) override {
        std::string names;
        for (int r : rows) names += " " + Name(r);
        // Any kind other than the first two is labelled "cannot-connect".
        const char* what = kind == ft::PromptKind::CannotCreate ? "cannot-create"
                           : kind == ft::PromptKind::Holes      ? "holes"
                                                                : "cannot-connect";
        // Retry only while retrying is allowed, the deadline has not passed and the stop event is
        // not set. After that the receivers concerned are dropped.
        bool again = retry_ && std::chrono::steady_clock::now() < deadline_ && !stop.IsSet();
        Print("prompt %s%s -> %s", what, names.c_str(), again ? "retry" : "ignore");
        return again ? ft::PromptAnswer::Retry : ft::PromptAnswer::Ignore;
    }

    // Locked because the main thread replaces rows_ through SetRows while callbacks read it. A row
    // outside the list prints as "#<row>", for example "#3" when there are two rows.
    std::string Name(int row) const {
        std::lock_guard lock(mutex_);
        if (row >= 0 && static_cast<std::size_t>(row) < rows_.size()) return FormatIPv4(rows_[static_cast<std::size_t>(row)].address);
        return "#" + std::to_string(row);
    }
    // Send calls this on every poll with sender.Receivers(), so rows that appear later, such as
    // when any receiver is accepted, get names.
    void SetRows(std::vector<ft::Receiver> rows) {
        std::lock_guard lock(mutex_);
        rows_ = std::move(rows);
    }

private:
    mutable std::mutex mutex_;
    std::vector<ft::Receiver> rows_;
    std::chrono::steady_clock::time_point deadline_;
    bool retry_;
};

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Waits until done() or a stop signal or the deadline; true when done.
template <typename Done>
bool WaitFor(Done done, std::chrono::steady_clock::time_point deadline) {
    // The mask is only read here. main has already blocked these signals, so sigtimedwait is the
    // place where they are delivered.
    sigset_t set = StopSignals();
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        timespec pause{0, 50'000'000};
        // Waits up to 50 ms. A positive result means a stop signal was taken, which ends the wait
        // as not done. A timeout returns -1, and the loop checks done() again.
        if (sigtimedwait(&set, nullptr, &pause) > 0) return false;
    }
    // One last check after the deadline, so work that ends during the final pause still counts as
    // done.
    return done();
}

int Send(const TransferOptions& o) {
    std::vector<ft::Receiver> receivers;
    for (std::uint32_t a : o.to) receivers.push_back({a, {}});
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(o.timeoutSeconds);
    ConsoleObserver observer(receivers, deadline, true);
    ft::DistributionSender::Options options;
    options.classroom = o.room;
    options.settings = TransferSettings::Clamped(o.packKb, 3, 10);
    options.packetInterval = std::chrono::microseconds(o.intervalMicros);
    // With no --to, the receiver list starts empty and any receiver is accepted.
    options.acceptAnyReceiver = o.to.empty();
    ft::DistributionSender sender(options, receivers, observer);
    std::vector<std::filesystem::path> sources(o.paths.begin(), o.paths.end());
    if (!sender.Start(sources, FromUtf8(o.dest))) {
        Print("error cannot open the transfer channel");
        return 2;
    }
    bool ended = WaitFor([&] {
        observer.SetRows(sender.Receivers());
        return sender.WaitEnded(0ms);
    }, deadline);
    // Stopped on every path out of the wait: ended, signal or timeout.
    sender.Stop();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto rows = sender.Receivers();
    observer.SetRows(rows);
    // Success needs a normal end, a Result of 1 and at least one receiver, so a send that reached
    // nobody exits 1. Every row must also succeed.
    bool all = ended && sender.Result() == 1 && !rows.empty();
    Print("stats packets %llu sends %llu datagrams %llu seconds %.3f", static_cast<unsigned long long>(sender.FilePackets()),
          static_cast<unsigned long long>(sender.DataSends()), static_cast<unsigned long long>(sender.DataDatagrams()), seconds);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bool ok = sender.Succeeded(static_cast<int>(i));
        all = all && ok;
        Print("%s %s", FormatIPv4(rows[i].address).c_str(), ok ? "Success" : "Failed");
    }
    return all ? 0 : 1;
}

int Receive(const TransferOptions& o) {
    ft::TransferObserver quiet;
    // The base observer stays quiet, and only the end of each file is printed.
    ft::DistributionReceiver receiver(o.dir, quiet, [](const std::filesystem::path& path, bool complete) {
        Print("ended %s %s", path.c_str(), complete ? "complete" : "incomplete");
    });
    if (!receiver.Open(o.room)) {
        Print("error cannot open the transfer channel");
        return 2;
    }
    Print("ready");
    // Nothing counts as done here, so the receiver runs until a stop signal or the timeout, and it
    // exits 0 either way.
    WaitFor([] { return false; }, std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds));
    receiver.Close();
    return 0;
}

int Collect(const TransferOptions& o) {
    // students and files are filled in step, so index i names both a student and the file asked of
    // it.
    std::vector<ft::Receiver> students;
    std::vector<WString> files;
    for (const auto& [address, file] : o.collect) {
        students.push_back({address, {}});
        files.push_back(FromUtf8(file));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
    ConsoleObserver observer(students, deadline, false);
    ft::CollectionTeacher::Options options;
    options.watchdog = std::chrono::milliseconds(o.watchdogMs);
    options.connectTimeout = std::chrono::milliseconds(o.connectMs);
    ft::CollectionTeacher teacher(options, students, files, o.dir, FromUtf8(o.className), observer);
    if (!teacher.Start()) {
        Print("error cannot listen");
        return 2;
    }
    Print("ready");
    bool ended = WaitFor([&] { return teacher.WaitEnded(0ms); }, deadline);
    teacher.Stop();
    bool all = ended;
    for (std::size_t i = 0; i < students.size(); ++i) {
        // Every student gets a row, and an incomplete wait makes the exit status 1 even when every
        // outcome is Success.
        bool ok = teacher.OutcomeOf(static_cast<int>(i)) == ft::CollectionTeacher::Outcome::Success;
        all = all && ok;
        Print("%s %s", FormatIPv4(students[i].address).c_str(), ok ? "Success" : "Failed");
    }
    return all ? 0 : 1;
}

int Serve(const TransferOptions& o) {
    ft::TransferObserver quiet;
    ft::CollectionStudent::Options options;
    options.teacher = o.teacher;
    // The parser's serve check guarantees exactly one path, so front() is safe to call here.
    options.allowed = o.paths.front();
    ft::CollectionStudent student(options, quiet);
    if (!student.Start()) {
        Print("error cannot listen");
        return 2;
    }
    Print("ready");
    bool served = WaitFor([&] { return student.WaitServed(0ms); },
                          std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds));
    student.Stop();
    // "exit" or "served" when the wait ended because the student was served, "stopped" after a
    // signal or the timeout.
    Print(served ? (student.Exited() ? "exit" : "served") : "stopped");
    return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    sigset_t set = StopSignals();
    // Blocked before any thread starts, so threads created later inherit the mask and only
    // WaitFor's sigtimedwait takes these signals.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // every thread: the main thread takes them
    InitWinsock();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseTransferOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "lxtransfer: %s\n", error.c_str());
        // A malformed command line exits 2, the same status as a channel that cannot be opened.
        return 2;
    }
    switch (options->mode) {
    case TransferMode::Send: return Send(*options);
    case TransferMode::Receive: return Receive(*options);
    case TransferMode::Collect: return Collect(*options);
    case TransferMode::Serve: return Serve(*options);
    }
    return 2;
}
