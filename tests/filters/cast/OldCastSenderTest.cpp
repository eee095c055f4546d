// The channel-numbered senders without a network: how Tolvane cuts a
// sample, which video Zandrel takes, and the type announcer's timer, whose
// kill waits for an announcement that is running.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "filters/Tolvane/Tolvane.h"
#include "filters/Zandrel/Zandrel.h"
#include "filters/common/CastTypeAnnouncer.h"
#include "platform/com/Unknown.h"
#include "platform/dshow/MediaFormats.h"
#include "platform/dshow/MediaGuids.h"

namespace {

using namespace std::chrono_literals;

// The pieces a sample of length bytes is sent as.
std::vector<std::size_t> Pieces(std::size_t length) {
    const TolvaneSplit split = CTolvane::ChooseSplit(length);
    std::vector<std::size_t> pieces;
    for (std::size_t offset = 0; offset < length; offset += split.piece)
        pieces.push_back(std::min(split.piece, length - offset));
    return pieces;
}

TEST(TolvaneSplitTest, SamplesGoWholeInHalvesOrInEighths) {
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieces;
        int pauseMs;
    };
    const Case cases[] = {
        {1, {1}, 0},
        {3072, {3072}, 0},
        {3073, {1536, 1536, 1}, 5},  // an odd length leaves a third piece of one byte
        {12288, {6144, 6144}, 5},
        {12289, {1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1}, 2},
        {16000, std::vector<std::size_t>(8, 2000), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pieces(c.length), c.pieces) << c.length;
        EXPECT_EQ(CTolvane::ChooseSplit(c.length).pauseMs, c.pauseMs) << c.length;
    }
}

TEST(ZandrelTypeTest, OnlyTheFourVideoCodecsAreTaken) {
    HRESULT hr = S_OK;
    CUnknown* object = CZandrel::CreateInstance(nullptr, &hr);
    ASSERT_TRUE(object);
    ASSERT_EQ(hr, S_OK);
    ComPtr<IUnknown> keep(object->NonDelegatingUnknown());
    auto* filter = static_cast<CZandrel*>(object);
    for (const char* fourcc : {"MP42", "MP43", "div4", "DIV3", "mp42", "XVID"}) {
        CMediaType mt = MakeRgbVideoType(160, 120, 24, UNITS / 25);
        mt.subtype = FourCCMap(MakeFourCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]));
        const bool taken = std::string(fourcc) != "mp42" && std::string(fourcc) != "XVID";
        EXPECT_EQ(filter->CheckInputType(&mt), taken ? S_OK : VFW_E_TYPE_NOT_ACCEPTED) << fourcc;
    }
    CMediaType rgb = MakeRgbVideoType(160, 120, 24, UNITS / 25);
    EXPECT_EQ(filter->CheckInputType(&rgb), VFW_E_TYPE_NOT_ACCEPTED);
    CMediaType audio = MakeAudioType(MakePcmWaveFormat(22050, 2, 16));
    audio.subtype = FourCCMap(MakeFourCC('M', 'P', '4', '2'));
    EXPECT_EQ(filter->CheckInputType(&audio), VFW_E_TYPE_NOT_ACCEPTED);
}

// An announcement blocked inside the type source while the timer is
// killed: the kill returns only after the announcement ended.
TEST(CastTypeAnnouncerTest, KillWaitsForARunningAnnouncement) {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};

    CCastTypeAnnouncer announcer([&]() -> std::optional<CastMediaTypePacket> {
        ++calls;
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        finished = true;
        return std::nullopt;
    });
    announcer.Start();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return entered; })) << "the first announcement comes after a second";
    }

    std::atomic<bool> killed{false};
    bool finishedWhenKilled = false;
    std::thread killer([&] {
        announcer.Stop();
        finishedWhenKilled = finished;
        killed = true;
    });
    EXPECT_FALSE(killed) << "the kill waits while the announcement runs";
    {
        std::lock_guard lock(mutex);
        release = true;
        cv.notify_all();
    }
    killer.join();
    EXPECT_TRUE(finishedWhenKilled);
    const int after = calls;
    announcer.Stop();  // a second kill is harmless
    EXPECT_EQ(calls, after);
    EXPECT_EQ(after, 1);
}

}  // namespace
