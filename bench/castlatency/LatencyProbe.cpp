/*
 * Turns marked PCM into timed pulses and back into latencies. Mouth makes a FIFO, then its thread
 * writes one buffer of silence or pulse per buffer period on an absolute monotonic schedule. Mark
 * arms a single marked run, WaitDone waits for its end, and Spoken returns the pulse times. Ear is
 * fed the PCM as it arrives, reassembles frames split across calls, and records a time for each
 * pulse found on channel 0. Summarise pairs the i-th spoken time with the i-th heard time and
 * sorts the differences.
 */
#include "LatencyProbe.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace latency {

namespace {

// kThreshold is half of 16-bit full scale, so the pulse amplitude, which is above it, is detected
// while ordinary quiet is not; the pulse fills the first kPulseFrames frames of a buffer.
constexpr std::int16_t kPulse = 28000;
constexpr int kPulseFrames = 32;
constexpr int kThreshold = 16384;

// Loops over short writes to a pipe; returns false on a write error or a zero-byte write, leaving
// the rest unwritten.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

// Any file already at the path is removed first so mkfifo can succeed; if mkfifo fails, fd_ stays
// -1 and Ok() reports false.
Mouth::Mouth(std::string fifoPath, Format format, unsigned bufferFrames)
    : path_(std::move(fifoPath)), format_(format), bufferFrames_(bufferFrames) {
    ::unlink(path_.c_str());
    if (::mkfifo(path_.c_str(), 0600) != 0) return;
    // Read-write: opening never waits for the reader, and the reader's
    // open does not wait for a writer.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
}

// Stop joins the writer thread before the descriptor is closed, so Run never writes to a closed
// fd.
Mouth::~Mouth() {
    Stop();
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
}

// Call once, after checking Ok(); Run uses fd_ unchecked.
void Mouth::Start() { thread_ = std::thread([this] { Run(); }); }

void Mouth::Mark(int markers, int everyBuffers, int tailBuffers) {
    std::lock_guard lock(mutex_);
    markers_ = markers;
    // every_ is at least 1 so the modulo in Run never divides by zero. Once done_ is set the run
    // loop stops marking, so one Mouth carries one marked run.
    every_ = std::max(1, everyBuffers);
    tail_ = tailBuffers;
    marking_ = true;
}

void Mouth::WaitDone() {
    std::unique_lock lock(mutex_);
    // Returns on completion or on Stop; the caller cannot tell which.
    cv_.wait(lock, [&] { return done_ || stop_; });
}

void Mouth::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Returns a copy taken under the lock, so it may be called while Run is still appending.
std::vector<Clock::time_point> Mouth::Spoken() const {
    std::lock_guard lock(mutex_);
    return spoken_;
}

void Mouth::Run() {
    // For example 1024 frames of stereo 16-bit PCM give 4096 bytes per buffer; the pulse loop
    // below needs at least kPulseFrames frames per buffer.
    const std::size_t bytes = bufferFrames_ * format_.FrameBytes();
    std::vector<std::uint8_t> silence(bytes, 0), pulse(bytes, 0);
    for (int i = 0; i < kPulseFrames; ++i) {
        for (unsigned c = 0; c < format_.channels; ++c) {
            const std::size_t at = (static_cast<std::size_t>(i) * format_.channels + c) * 2;
            // Little-endian: low byte first, the same sample in every channel.
            pulse[at] = static_cast<std::uint8_t>(kPulse & 0xFF);
            pulse[at + 1] = static_cast<std::uint8_t>((kPulse >> 8) & 0xFF);
        }
    }
    // One buffer's duration; 1024 frames at 22,050 Hz gives 1e9 * 1024 / 22050 = 46,439,909 ns
    // after integer division.
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * bufferFrames_ / format_.rate);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    int buffer = 0;
    int written = 0;
    for (;;) {
        // Absolute schedule: a late wake-up does not shift the ones after it.
        long long ns = next.tv_nsec + period.count();
        // Carries whole seconds so tv_nsec stays below one second: 980,000,000 + 46,439,909 gives
        // one more second and 26,439,909 ns.
        next.tv_sec += ns / 1'000'000'000LL;
        next.tv_nsec = ns % 1'000'000'000LL;
        // Retries on any nonzero result, such as an interrupting signal, until the absolute
        // deadline is reached.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {}
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        // A reader that has not taken the last buffer is not listening (not
        // running yet, or stalled): the sound is lost, as a microphone's
        // would be, instead of piling up in the pipe.
        int unread = 0;
        // A skipped buffer does not advance the marking counter, so pulse spacing counts delivered
        // buffers only.
        if (::ioctl(fd_, FIONREAD, &unread) == 0 && unread > 0) continue;
        bool marked = false;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            // With markers 3, every 4, tail 2: pulses go at buffers 0, 4 and 8, buffers 9 to 13
            // are silent, and buffer 14 sets done_. written counts pulses actually written, not
            // buffers chosen.
            if (marking_ && !done_) {
                if (written < markers_) {
                    marked = buffer % every_ == 0;
                } else if (buffer >= markers_ * every_ + tail_) {
                    done_ = true;
                    cv_.notify_all();
                }
                ++buffer;
            }
        }
        const auto t = Clock::now();
        // On a failed write Run returns without setting done_, so WaitDone then waits for Stop.
        if (!WriteAll(fd_, marked ? pulse.data() : silence.data(), bytes)) return;
        if (marked) {
            std::lock_guard lock(mutex_);
            // The pulse opens the buffer, whose sound ends at t, so it was spoken one period
            // earlier.
            spoken_.push_back(t - period);
            ++written;
        }
    }
}

// Runs under the lock; leftover bytes of an incomplete frame wait in partial_ for the next call.
// frameInBlock counts from the first frame completed in this call, so at 22,050 Hz frame 441 is
// timed 20 ms after t.
void Ear::Feed(std::span<const std::uint8_t> bytes, Clock::time_point t) {
    std::lock_guard lock(mutex_);
    const unsigned frameBytes = format_.FrameBytes();
    std::size_t at = 0;
    std::size_t frameInBlock = 0;
    auto frame = [&](const std::uint8_t* p) {
        // Only channel 0 is read: the first two bytes of the frame, little-endian, signed.
        const auto v = static_cast<std::int16_t>(p[0] | p[1] << 8);
        if (std::abs(v) >= kThreshold) {
            // A pulse counts only after at least 1000 quiet frames; quiet_ resets on every loud
            // frame, so the 32 loud frames of one pulse give one entry.
            if (quiet_ >= 1000) {
                heard_.push_back(t + std::chrono::nanoseconds(1'000'000'000LL * static_cast<long long>(frameInBlock) /
                                                              format_.rate));
            }
            quiet_ = 0;
        } else {
            ++quiet_;
        }
        ++frames_;
        ++frameInBlock;
    };
    if (!partial_.empty()) {
        while (partial_.size() < frameBytes && at < bytes.size()) partial_.push_back(bytes[at++]);
        // Still short of a frame: nothing was processed, so there is nothing to notify.
        if (partial_.size() < frameBytes) return;
        frame(partial_.data());
        partial_.clear();
    }
    for (; at + frameBytes <= bytes.size(); at += frameBytes) frame(bytes.data() + at);
    // At most frameBytes - 1 bytes are kept.
    partial_.assign(bytes.begin() + static_cast<long>(at), bytes.end());
    // Wakes both WaitFor and WaitFlowing.
    cv_.notify_all();
}

std::vector<Clock::time_point> Ear::Heard() const {
    std::lock_guard lock(mutex_);
    return heard_;
}

bool Ear::WaitFor(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Returns the predicate's value, so false means the time-out passed first.
    return cv_.wait_for(lock, timeout, [&] { return heard_.size() >= count; });
}

bool Ear::WaitFlowing(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return frames_ > 0; });
}

std::uint64_t Ear::Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

Summary Summarise(const std::vector<Clock::time_point>& spoken, const std::vector<Clock::time_point>& heard) {
    Summary s;
    // An empty or mismatched pair of lists gives the all-zero Summary.
    if (spoken.empty() || spoken.size() != heard.size()) return s;
    std::vector<double> ms;
    for (std::size_t i = 0; i < spoken.size(); ++i)
        ms.push_back(std::chrono::duration<double, std::milli>(heard[i] - spoken[i]).count());
    std::sort(ms.begin(), ms.end());
    s.count = ms.size();
    // Upper median: with 10 latencies index 5.
    s.medianMs = ms[ms.size() / 2];
    // 10 latencies give index 9, the maximum; 20 give 18; std::min keeps a single latency at index
    // 0.
    s.p90Ms = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
    s.minMs = ms.front();
    s.maxMs = ms.back();
    return s;
}

}  // namespace latency
