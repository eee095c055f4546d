// A filter graph manager created through CoCreateInstance, with its own
// temporary registry file, and helpers to build and run small graphs.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempDir.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/NullRenderer.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/dshow/TestSource.h"

class GraphFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry variable points at this test's temporary file before the platform classes
        // are registered, so CoCreateInstance below finds them there.
        setenv("LX_COM_REGISTRY", tmp_.File("registry").c_str(), 1);
        dshow::RegisterPlatformClasses();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph_.ReleaseAndGetVoidAddress()),
                  S_OK);
        // Each As<> is a query on the graph; the ASSERT fails setup if any of the three interfaces
        // is missing.
        control_ = graph_.As<IMediaControl>();
        events_ = graph_.As<IMediaEventEx>();
        seeking_ = graph_.As<IMediaSeeking>();
        ASSERT_TRUE(control_ && events_ && seeking_);
    }
    void TearDown() override {
        // Stops first so streaming ends while the graph still holds its filters, then releases the
        // graph last.
        if (control_) control_->Stop();
        seeking_.Reset();
        events_.Reset();
        control_.Reset();
        graph_.Reset();
    }

    ComPtr<IBaseFilter> Create(REFCLSID clsid) {
        ComPtr<IBaseFilter> f;
        // Failure is only recorded, so the result can be null.
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, f.ReleaseAndGetVoidAddress()), S_OK);
        return f;
    }
    ComPtr<IBaseFilter> Add(REFCLSID clsid, const char16_t* name) {
        ComPtr<IBaseFilter> f = Create(clsid);
        // Accepts any success code from AddFilter, not only S_OK.
        EXPECT_TRUE(SUCCEEDED(graph_->AddFilter(f.Get(), name)));
        return f;
    }
    // A tone source of the given length (ms), 8 kHz mono 16-bit, 20-ms samples.
    ComPtr<IBaseFilter> AddTone(long ms, const char16_t* name = u"Tone") {
        ComPtr<IBaseFilter> f = Add(CLSID_TestToneSource, name);
        auto ts = f.As<ITestSource>();
        // Tone format: 8000 Hz, 1 channel, 16 bits, 440 Hz; the duration is converted from
        // milliseconds into reference-time units.
        EXPECT_EQ(ts->SetToneFormat(8000, 1, 16, 440.0), S_OK);
        EXPECT_EQ(ts->SetDuration(ms * MILLISECONDS), S_OK);
        return f;
    }
    // Walks the pins in enumeration order and returns the index-th one of the given direction, or
    // null if there are fewer.
    static ComPtr<IPin> PinOf(IBaseFilter* f, PIN_DIRECTION dir, int index = 0) {
        ComPtr<IEnumPins> e;
        f->EnumPins(e.ReleaseAndGetAddressOf());
        IPin* p = nullptr;
        int seen = 0;
        while (e->Next(1, &p, nullptr) == S_OK) {
            // Attach takes over the reference Next returned, so every pin that is not returned is
            // released at the end of its iteration.
            auto pin = ComPtr<IPin>::Attach(p);
            PIN_DIRECTION d;
            pin->QueryDirection(&d);
            // Because of &&, seen only advances on pins of the wanted direction; index 1 means the
            // second such pin.
            if (d == dir && seen++ == index) return pin;
        }
        return nullptr;
    }
    // Waits for an event with the code; false after timeoutMs.
    bool WaitForEvent(long code, long timeoutMs) {
        // Polls GetEvent in 20-ms slices until the deadline; every event taken, matching or not,
        // is freed and appended to seen_, so events before the match are consumed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            long c = 0;
            LONG_PTR p1 = 0, p2 = 0;
            if (events_->GetEvent(&c, &p1, &p2, 20) == S_OK) {
                events_->FreeEventParams(c, p1, p2);
                seen_.push_back(c);
                if (c == code) return true;
            }
        }
        return false;
    }
    int FilterCount() {
        ComPtr<IEnumFilters> e;
        graph_->EnumFilters(e.ReleaseAndGetAddressOf());
        int n = 0;
        IBaseFilter* f = nullptr;
        // Each enumerated filter is released at once; only the count is kept.
        while (e->Next(1, &f, nullptr) == S_OK) {
            f->Release();
            ++n;
        }
        return n;
    }

    TempDir tmp_;
    ComPtr<IGraphBuilder> graph_;
    ComPtr<IMediaControl> control_;
    ComPtr<IMediaEventEx> events_;
    ComPtr<IMediaSeeking> seeking_;
    // Every event code consumed by WaitForEvent, in the order taken.
    std::vector<long> seen_;
};

// Keeps a C++ filter object alive through one COM reference.
template <typename T>
ComPtr<IBaseFilter> Hold(T* filter) {
    ComPtr<IBaseFilter> f;
    // The non-delegating query adds the reference that the returned pointer then holds.
    filter->NonDelegatingQueryInterface(IID_IBaseFilter, f.ReleaseAndGetVoidAddress());
    return f;
}
