// Allocators and samples: granted properties, a GetBuffer that blocks until a
// sample comes back and fails at once after Decommit, sample properties.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/dshow/MemAllocator.h"

namespace {

// Failures are recorded with EXPECT rather than ASSERT, and the allocator is returned either way;
// granted receives what SetProperties actually granted.
ComPtr<IMemAllocator> NewAllocator(long buffers, long size, long align = 1, long prefix = 0,
                                   ALLOCATOR_PROPERTIES* granted = nullptr) {
    ComPtr<IMemAllocator> a;
    EXPECT_EQ(CreateMemoryAllocator(a.ReleaseAndGetAddressOf()), S_OK);
    // Field order is cBuffers, cbBuffer, cbAlign, cbPrefix.
    ALLOCATOR_PROPERTIES req{buffers, size, align, prefix}, actual;
    EXPECT_EQ(a->SetProperties(&req, &actual), S_OK);
    if (granted) *granted = actual;
    return a;
}

TEST(Allocator, GrantsAlignedProperties) {
    struct Case {
        long buffers, size, align, prefix;
        long wantBuffers, wantSize;
    } cases[] = {
        {0, 100, 1, 0, 1, 100}, {3, 100, 16, 0, 3, 112}, {2, 100, 16, 4, 2, 108}, {1, 0, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        ALLOCATOR_PROPERTIES actual;
        auto a = NewAllocator(c.buffers, c.size, c.align, c.prefix, &actual);
        EXPECT_EQ(actual.cBuffers, c.wantBuffers);
        EXPECT_EQ(actual.cbBuffer, c.wantSize);
        EXPECT_EQ(actual.cbPrefix, c.prefix);
    }
    ComPtr<IMemAllocator> a;
    CreateMemoryAllocator(a.ReleaseAndGetAddressOf());
    // An alignment of 3 is rejected, and since nothing was accepted no size is set, so Commit
    // reports VFW_E_SIZENOTSET and GetBuffer reports VFW_E_NOT_COMMITTED.
    ALLOCATOR_PROPERTIES bad{1, 10, 3, 0}, actual;
    EXPECT_EQ(a->SetProperties(&bad, &actual), VFW_E_BADALIGN);
    IMediaSample* s = nullptr;
    EXPECT_EQ(a->Commit(), VFW_E_SIZENOTSET);
    EXPECT_EQ(a->GetBuffer(&s, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
}

TEST(Allocator, AlignmentAndPrefixAreHonoured) {
    auto a = NewAllocator(2, 100, 64, 8);
    ASSERT_EQ(a->Commit(), S_OK);
    IMediaSample* s = nullptr;
    ASSERT_EQ(a->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    BYTE* p = nullptr;
    s->GetPointer(&p);
    // The data pointer itself is 64-aligned; the size is (100+8) rounded up to 128, minus the
    // 8-byte prefix, giving 120.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(s->GetSize(), 120);
    // The prefix lies just before the data pointer, so writing at p[-8] stays inside the buffer.
    p[-8] = 1;  // the prefix is ours to use
    s->Release();
    EXPECT_EQ(a->Decommit(), S_OK);
}

TEST(Allocator, GetBufferBlocksUntilASampleReturnsAndFailsAfterDecommit) {
    auto a = NewAllocator(1, 64);
    ASSERT_EQ(a->Commit(), S_OK);
    IMediaSample* held = nullptr;
    ASSERT_EQ(a->GetBuffer(&held, nullptr, nullptr, 0), S_OK);
    IMediaSample* none = nullptr;
    // With the only sample held, AM_GBF_NOWAIT returns VFW_E_TIMEOUT at once instead of blocking;
    // properties cannot change while committed.
    EXPECT_EQ(a->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    ALLOCATOR_PROPERTIES req{2, 64, 1, 0}, actual;
    EXPECT_EQ(a->SetProperties(&req, &actual), VFW_E_ALREADY_COMMITTED);

    // A waiter gets the sample when it comes back.
    auto waiter = std::async(std::launch::async, [&] {
        IMediaSample* s = nullptr;
        HRESULT hr = a->GetBuffer(&s, nullptr, nullptr, 0);
        if (s) s->Release();
        return hr;
    });
    // After 50 ms the waiter must still be blocked; releasing held returns the sample to the pool
    // and wakes it.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    held->Release();
    EXPECT_EQ(waiter.get(), S_OK);

    // A waiter is released by Decommit.
    ASSERT_EQ(a->GetBuffer(&held, nullptr, nullptr, 0), S_OK);
    auto blocked = std::async(std::launch::async, [&] {
        IMediaSample* s = nullptr;
        return a->GetBuffer(&s, nullptr, nullptr, 0);
    });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    const auto t0 = std::chrono::steady_clock::now();
    // Decommit wakes the blocked waiter with VFW_E_NOT_COMMITTED; the time bound shows it was
    // woken, not left waiting.
    a->Decommit();
    EXPECT_EQ(blocked.get(), VFW_E_NOT_COMMITTED);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));  // released, not timed out
    // After Decommit, SetProperties is still refused while a sample is outstanding, and accepted
    // once it is released.
    EXPECT_EQ(a->SetProperties(&req, &actual), VFW_E_BUFFERS_OUTSTANDING);
    held->Release();
    EXPECT_EQ(a->SetProperties(&req, &actual), S_OK);
}

TEST(Allocator, SampleCarriesTimesFlagsAndProperties) {
    auto a = NewAllocator(1, 32);
    ASSERT_EQ(a->Commit(), S_OK);
    IMediaSample* s = nullptr;
    ASSERT_EQ(a->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    REFERENCE_TIME start = 0, stop = 0;
    // A fresh sample has no time; with only a start set, GetTime reports VFW_S_NO_STOP_TIME and a
    // stop of start+1, so 100 gives 101.
    EXPECT_EQ(s->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    REFERENCE_TIME t0 = 100, t1 = 200;
    s->SetTime(&t0, nullptr);
    EXPECT_EQ(s->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(stop, 101);
    s->SetTime(&t0, &t1);
    EXPECT_EQ(s->GetTime(&start, &stop), S_OK);
    EXPECT_EQ(stop, 200);
    LONGLONG m0 = 0, m1 = 0;
    EXPECT_EQ(s->GetMediaTime(&m0, &m1), VFW_E_MEDIA_TIME_NOT_SET);
    // The buffer is 32 bytes, so 33 overflows and 10 fits.
    EXPECT_EQ(s->SetActualDataLength(33), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(s->SetActualDataLength(10), S_OK);
    s->SetSyncPoint(TRUE);
    s->SetPreroll(TRUE);
    s->SetDiscontinuity(TRUE);

    ComPtr<IMediaSample2> s2;
    ASSERT_EQ(s->QueryInterface(IID_IMediaSample2, s2.ReleaseAndGetVoidAddress()), S_OK);
    AM_SAMPLE2_PROPERTIES p{};
    // The flags are masked to the five bits under test: a sync point shows as
    // AM_SAMPLE_SPLICEPOINT, and both time bits are set because start and stop were both given
    // above.
    ASSERT_EQ(s2->GetProperties(sizeof p, reinterpret_cast<BYTE*>(&p)), S_OK);
    EXPECT_EQ(p.lActual, 10);
    EXPECT_EQ(p.tStart, 100);
    EXPECT_EQ(p.dwSampleFlags & (AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY | AM_SAMPLE_TIMEVALID |
                                 AM_SAMPLE_STOPVALID),
              AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
    EXPECT_EQ(p.cbBuffer, 32);
    // s2 is dropped before s, so the last reference goes and the sample returns to the allocator.
    s2.Reset();
    s->Release();

    // A returned sample comes back clean.
    ASSERT_EQ(a->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(s->IsSyncPoint(), S_FALSE);
    EXPECT_EQ(s->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(s->GetActualDataLength(), 32);
    s->Release();
}

}  // namespace
