// CTracerWindow: the live view of the samples passing a tracer. The streaming
// thread records each sample (Update), a thread of the window's own turns the
// latest one into texts for the view (TracerView.h) at below-normal priority,
// and the context menu's speed is a delay per sample on the streaming thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "filters/Brindlow/TracerView.h"
#include "platform/base/Event.h"
#include "platform/dshow/GraphInterfaces.h"

// The last sample as the window shows it.
struct TracerSample {
    long bufferSize = 0;
    long actualSize = 0;
    std::uintptr_t dataPointer = 0;
    REFERENCE_TIME start = 0, stop = 0;
    DWORD streamId = 0;
    DWORD flags = 0;          // AM_SAMPLE_* bits
    bool fromProperties = false;  // read from IMediaSample2, else built from the tests
    long samples = 0;             // count since streaming started
    std::int64_t bytes = 0;       // total of actual lengths since streaming started
    std::int64_t elapsedMs = 0;   // since the time base
    std::int64_t range = 0;       // progress range, 0 = none
};

// The field texts of a sample (seconds with their fractions padded).
TracerTexts MakeTracerTexts(const TracerSample& sample);

class CTracerWindow final : public ITracerControl {
public:
    // graph gives the filter's graph (null when in none), with no reference added.
    explicit CTracerWindow(std::function<IFilterGraph*()> graph);
    ~CTracerWindow();
    CTracerWindow(const CTracerWindow&) = delete;
    CTracerWindow& operator=(const CTracerWindow&) = delete;

    bool HasView() const { return view_ != nullptr; }
    void Show(bool show, bool topmost = false);
    bool IsVisible() const;

    // Streaming start: counters cleared, time base reset, the progress range.
    void StartStreaming(std::int64_t range);
    // Streaming thread: records the sample, wakes the refresh, sleeps the delay.
    void Update(IMediaSample* sample);
    TracerSample Last() const;

    // ITracerControl (the view's context menu)
    void Run() override;
    void Pause() override;
    void Stop() override;
    void SetDelay(int ms) override { delay_ = ms < 0 ? 0 : ms; }
    int Delay() override { return delay_; }

private:
    void RefreshLoop();
    std::int64_t NowMs() const;

    std::function<IFilterGraph*()> graph_;
    mutable std::mutex mutex_;  // sample_ and timeBase_
    TracerSample sample_;
    std::int64_t timeBase_ = 0;
    std::atomic<int> delay_{0};
    Event newSample_{false, false};
    Event quit_{true, false};
    ITracerView* view_ = nullptr;
    std::thread thread_;
};
