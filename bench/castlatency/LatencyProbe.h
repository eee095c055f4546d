// The two ends of a mouth-to-ear measurement. The mouth feeds a FIFO that an
// ALSA "file" capture device reads as its input: one capture buffer of
// 16-bit PCM at a time, on a real-time schedule, silence except for marked
// buffers that start with a short full-scale pulse. A buffer handed over at
// time t holds the sound of [t - buffer length, t], so a pulse at its start
// was "spoken" one buffer length before the write. The ear finds the pulses
// in PCM as it passes and notes when each one was seen.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace latency {

using Clock = std::chrono::steady_clock;

struct Format {
    unsigned rate = 22050;
    unsigned channels = 2;
    unsigned FrameBytes() const { return channels * 2; }
};

class Mouth {
public:
    // fifoPath: made here; bufferFrames: the capture device's buffer.
    Mouth(std::string fifoPath, Format format, unsigned bufferFrames);
    ~Mouth();
    Mouth(const Mouth&) = delete;
    Mouth& operator=(const Mouth&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // Starts writing silence; Mark begins the marked buffers.
    void Start();
    // markers pulses, one every everyBuffers buffers, then tail buffers of silence.
    void Mark(int markers, int everyBuffers, int tailBuffers);
    // Waits until the marked run has been written.
    void WaitDone();
    void Stop();
    // When each pulse was spoken (its buffer's write time less one buffer).
    std::vector<Clock::time_point> Spoken() const;

private:
    void Run();

    std::string path_;
    Format format_;
    unsigned bufferFrames_;
    int fd_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    bool done_ = false;
    int markers_ = 0, every_ = 0, tail_ = 0;
    bool marking_ = false;
    std::vector<Clock::time_point> spoken_;
};

// Scans PCM as it passes for the pulses (channel 0 above half scale after at
// least a buffer of quiet).
class Ear {
public:
    explicit Ear(Format format) : format_(format) {}
    // bytes arrived at time t; the sound of frame i is heard i frames later.
    void Feed(std::span<const std::uint8_t> bytes, Clock::time_point t);
    std::vector<Clock::time_point> Heard() const;
    // True once count pulses were heard (or the time-out passed).
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout) const;
    // True once any sound at all passed.
    bool WaitFlowing(std::chrono::milliseconds timeout) const;
    std::uint64_t Frames() const;

private:
    Format format_;
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<std::uint8_t> partial_;
    std::uint64_t quiet_ = 1000;  // the stream starts quiet
    std::uint64_t frames_ = 0;
    std::vector<Clock::time_point> heard_;
};

struct Summary {
    std::size_t count = 0;
    double medianMs = 0, p90Ms = 0, minMs = 0, maxMs = 0;
};
// Latencies of matched pulses (in order); count 0 when the numbers differ.
Summary Summarise(const std::vector<Clock::time_point>& spoken, const std::vector<Clock::time_point>& heard);

}  // namespace latency
