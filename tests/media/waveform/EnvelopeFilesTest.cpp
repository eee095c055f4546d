// Envelope files made from generated media through the envelope writer:
// a tone of known amplitude gives a known envelope; a second load reads the
// ".wfm" without a graph, a ".wfm" older than its media is made again, force
// makes it again; per-type offsets, the length clamp, normalisation, mute
// points, the live envelope and the play-state record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "media/waveform/EnvelopeLoader.h"
#include "media/waveform/LiveEnvelope.h"
#include "media/waveform/MutePoints.h"
#include "media/waveform/WavePlayState.h"
#include "media/waveform/WfmFile.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/media/MediaPlatform.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"
#include "tests/platform/com/ScopedRegistry.h"

namespace {

using namespace waveform;
namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EnvelopeFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dshow::RegisterPlatformClasses();
        media::RegisterMediaPlatform();
        const char* dir = std::getenv("LX_PROGRAM_DIR");
        DynamicLibrary lib;
        ASSERT_TRUE(lib.Load(std::string(dir ? dir : ".") + "/Ondrilla.so")) << lib.Error();
        auto reg = lib.ResolveAs<PFN_DllRegisterServer>("DllRegisterServer");
        ASSERT_TRUE(reg && reg() == S_OK);
    }

    EnvelopeLoad Load(const std::string& media, float lengthMs, bool force = false) {
        EnvelopeLoad l;
        l.mediaPath = media;
        l.lengthMs = lengthMs;
        l.force = force;
        l.tempFolder = dir_.File("tmpfolder");
        l.tempDir = dir_.File("tempdir");
        return l;
    }

    ScopedRegistry registry_;
    TempDir dir_;
    EnvelopeSettings settings_;
    std::unique_ptr<EnvelopeBlock> block_ = std::make_unique<EnvelopeBlock>();
};

TEST_F(EnvelopeFilesTest, ToneWavGivesItsKnownEnvelopeAndTheWfmIsReusedUntilTheMediaIsNewer) {
    // Half-scale 16-bit tone: mean magnitude 32767 x 0.5 x 2/pi, 81 after the
    // writer's scaling by 256/32768; normalised so the mean maps to 150.
    const std::string wav = fixtures::WriteToneWav(dir_.File("tone.wav"), 22050, 2, 16, 3.0);
    const double raw = 32767 * 0.5 * 2 / std::numbers::pi * 256 / 32768;

    auto r = LoadEnvelope(Load(wav, 3000), settings_, *block_);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.analysed);
    EXPECT_EQ(r.envelopePath, wav + ".wfm");
    EXPECT_EQ(r.offset, 2650);
    EXPECT_EQ(r.secondOffset, -150);
    EXPECT_NEAR(r.scale, raw, 2);
    EXPECT_EQ(block_->length, 300);
    const auto file = ReadAll(r.envelopePath);
    // 3 s at one byte per 221 frames, the last part step dropped.
    ASSERT_EQ(file.size(), kWfmHeaderSize + 22050 * 3 / 221);
    EXPECT_EQ(file[4] | file[5] << 8, 2650);
    for (int i = 0; i < 290; ++i) ASSERT_NEAR(block_->bytes[i], 150, 4) << i;
    EXPECT_EQ(block_->bytes[300], 0);

    // A second opening reads the file; no graph runs.
    fs::last_write_time(r.envelopePath, fs::last_write_time(wav) + std::chrono::seconds(5));
    auto again = LoadEnvelope(Load(wav, 3000), settings_, *block_);
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.analysed);
    EXPECT_NEAR(block_->bytes[100], 150, 4);

    // The media file changed after its envelope was made: made again.
    fixtures::WriteToneWav(wav, 22050, 2, 16, 2.0, {440.0, 0.25});
    fs::last_write_time(r.envelopePath, fs::last_write_time(wav) - std::chrono::seconds(5));
    auto rebuilt = LoadEnvelope(Load(wav, 2000), settings_, *block_);
    ASSERT_TRUE(rebuilt.ok);
    EXPECT_TRUE(rebuilt.analysed);
    EXPECT_NEAR(rebuilt.scale, raw / 2, 2);
    EXPECT_EQ(ReadAll(r.envelopePath).size(), kWfmHeaderSize + 22050 * 2 / 221);

    // Force makes it again even when it is fresh.
    fs::last_write_time(r.envelopePath, fs::last_write_time(wav) + std::chrono::seconds(5));
    EXPECT_TRUE(LoadEnvelope(Load(wav, 2000, true), settings_, *block_).analysed);
}

TEST_F(EnvelopeFilesTest, AviAudioIsAnalysedWithoutItsVideoAndAnUnlistedTypeTakesTheFileOffset) {
    const std::string avi = dir_.File("clip.avi");
    fixtures::AviSpec spec;
    spec.seconds = 2.0;
    fixtures::WriteTestAvi(avi, spec);
    std::vector<EnvelopeNotice> notices;
    auto r = LoadEnvelope(Load(avi, 2000), settings_, *block_, [&](EnvelopeNotice n) { notices.push_back(n); });
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(notices, std::vector<EnvelopeNotice>{EnvelopeNotice::AdjustWaveform});  // under 4 s
    // The file holds offset 0 (an unlisted type), so the offset becomes 400.
    EXPECT_EQ(r.offset, 400);
    EXPECT_EQ(r.secondOffset, 0);
    EXPECT_GT(block_->bytes[50], 100);
}

TEST_F(EnvelopeFilesTest, LengthIsClampedLimitSizeGivesAFlatEnvelopeAndFailuresSayWhy) {
    const std::string wav = fixtures::WriteToneWav(dir_.File("t.wav"), 8000, 1, 8, 1.0);
    // A length beyond three hours (or not a number) is held to the capacity.
    ASSERT_TRUE(LoadEnvelope(Load(wav, 4e9f), settings_, *block_).ok);
    EXPECT_EQ(block_->length, kEnvelopeCapacity);
    ASSERT_TRUE(LoadEnvelope(Load(wav, std::nanf("")), settings_, *block_).ok);
    EXPECT_EQ(block_->length, 0);

    EnvelopeSettings small = settings_;
    small.mediaLimitSizeMb = 0;
    const std::string other = fixtures::WriteToneWav(dir_.File("big.xyz"), 8000, 1, 8, 1.0);
    std::vector<EnvelopeNotice> notices;
    auto flat = LoadEnvelope(Load(other, 1000), small, *block_, [&](EnvelopeNotice n) { notices.push_back(n); });
    ASSERT_TRUE(flat.ok);
    EXPECT_FALSE(flat.fromFile);
    EXPECT_EQ(flat.scale, 150);
    EXPECT_EQ(flat.offset, 400);
    EXPECT_EQ(notices, std::vector<EnvelopeNotice>{EnvelopeNotice::AnalyseFlux});
    EXPECT_FALSE(fs::exists(other + ".wfm"));
    EXPECT_EQ(block_->length, 100);

    EXPECT_FALSE(LoadEnvelope(Load(dir_.File("missing.wav"), 1000), settings_, *block_).ok);
    EXPECT_FALSE(LoadEnvelope(Load("", 1000), settings_, *block_).ok);

    // Not media: the writer never connects; no envelope file is left.
    const std::string junk = dir_.File("junk.mp3");
    std::ofstream(junk) << "not a media file at all";
    auto bad = LoadEnvelope(Load(junk, 1000), settings_, *block_);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.analyse, AnalyseResult::RenderFailed);
    EXPECT_FALSE(fs::exists(junk + ".wfm"));

    // The envelope file cannot be created.
    fs::create_directory(dir_.File("blocked.wav.wfm"));
    fs::copy_file(wav, dir_.File("blocked.wav"));
    fs::create_directory(dir_.File("blocked.wav.wfm/x"));
    auto blocked = LoadEnvelope(Load(dir_.File("blocked.wav"), 1000), settings_, *block_);
    EXPECT_FALSE(blocked.ok);
    EXPECT_EQ(blocked.analyse, AnalyseResult::CreateFileFailed);
}

TEST(WfmFormatTest, NormalisationMeanScaleAndHeader) {
    struct Case {
        std::vector<std::uint8_t> raw;
        std::uint32_t mean;
        std::vector<std::uint8_t> normalised;
    };
    const Case cases[] = {
        {{1, 12, 0, 5}, 5, {30, 255, 0, 150}},          // nothing above 12: mean 5
        {{100, 100, 12, 0}, 100, {150, 150, 18, 0}},     // quiet bytes left out of the mean
        {{13, 200}, 106, {18, 255}},                     // 200 x 150 / 106 = 283: held to 255
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RawEnvelopeMean(c.raw), c.mean);
        EXPECT_EQ(NormaliseEnvelope(c.raw, c.mean), c.normalised);
    }
    // Only the first 48,000 bytes make the mean.
    std::vector<std::uint8_t> late(48000, 0);
    late.push_back(200);
    EXPECT_EQ(RawEnvelopeMean(late), 5u);

    TempDir dir;
    const std::string path = dir.File("raw.wfm");
    std::ofstream(path, std::ios::binary).write("\x64\x64\x32\x00", 4);
    ASSERT_TRUE(NormaliseEnvelopeFile(path, 1300, kEnvelopeCapacity));
    const auto image = ReadAll(path);
    // mean (100 + 100 + 50) / 3 = 83: 100 x 150 / 83 = 180.7, 50 x 150 / 83 = 90.4
    EXPECT_EQ(image, (std::vector<std::uint8_t>{83, 0, 0, 0, 0x14, 0x05, 0, 0, 180, 180, 90, 0}));
    EXPECT_EQ(fs::directory_iterator(dir.Path())->path().filename(), "raw.wfm");  // no temporary left
    EXPECT_FALSE(NormaliseEnvelopeFile(dir.File("none"), 0, kEnvelopeCapacity));

    EXPECT_FALSE(ParseWfm(std::vector<std::uint8_t>(7, 1), 10));
    auto parsed = ParseWfm(image, 2);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->header.mean, 83u);
    EXPECT_EQ(parsed->header.offsetMs, 1300u);
    EXPECT_EQ(parsed->bytes, (std::vector<std::uint8_t>{180, 180}));
}

TEST(MutePointsTest, SilenceAfterSoundGivesAPointBeforeTheNextSound) {
    auto env = [](std::initializer_list<std::pair<int, std::uint8_t>> runs) {
        std::vector<std::uint8_t> v;
        for (auto [n, b] : runs) v.insert(v.end(), n, b);
        return v;
    };
    // 1 s sound, 3 s silence, 1 s sound: the first loud window (eleven bytes)
    // starts at 3.9 s, and the point lies 100 ms before it.
    EXPECT_EQ(DetectMutePoints(env({{100, 50}, {300, 0}, {100, 50}}), 4, 2000),
              (std::vector<float>{0, 3800, 5000}));
    // 1.5 s of silence is too short.
    EXPECT_EQ(DetectMutePoints(env({{100, 50}, {150, 0}, {100, 50}}), 4, 2000), (std::vector<float>{0, 3500}));
    // Silence that runs to the end gives none; leading silence is skipped.
    EXPECT_EQ(DetectMutePoints(env({{300, 0}, {100, 50}, {400, 0}}), 4, 2000), (std::vector<float>{0, 8000}));
    // Quiet but above the floor (sum 55 > 4 x 10) counts as sound.
    EXPECT_EQ(DetectMutePoints(env({{100, 50}, {300, 5}, {100, 50}}), 4, 2000), (std::vector<float>{0, 5000}));
    EXPECT_TRUE(DetectMutePoints({}, 4, 2000).empty());

    // A full envelope in a block of exactly its size: the last window is not
    // read past the end (AddressSanitizer watches the heap block).
    auto full = std::make_unique<std::uint8_t[]>(kEnvelopeCapacity);
    std::fill_n(full.get(), kEnvelopeCapacity, 0);
    std::fill_n(full.get(), 100, 50);
    std::fill_n(full.get() + kEnvelopeCapacity - 15, 15, 50);
    const auto points = DetectMutePoints({full.get(), static_cast<std::size_t>(kEnvelopeCapacity)}, 4, 2000);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.back(), 10800000.0f);
}

TEST(LiveEnvelopeTest, OneByteEvery442FramesAt44100AndIndexesPastTheBlockAreDropped) {
    auto block = std::make_unique<EnvelopeBlock>();
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = 1;
    wfx.nChannels = 2;
    wfx.wBitsPerSample = 16;
    wfx.nSamplesPerSec = 44100;
    // 16-bit stereo at full scale -32768 on both channels: byte 255, not 0.
    std::vector<std::uint8_t> pcm(442 * 3 * 4);
    for (std::size_t i = 0; i < pcm.size(); i += 2) pcm[i + 1] = 0x80;
    LiveEnvelope live;
    std::int64_t position = 0;
    EXPECT_EQ(live.Add(wfx, pcm, position, 0.5, 1, *block), 2);
    EXPECT_EQ(position, 300000);
    EXPECT_EQ(block->bytes[0], 255);
    EXPECT_EQ(block->bytes[2], 255);

    // Half-scale magnitudes: (16384 x 256) >> 15 = 128, / (1/2) held to 255;
    // with the divisor 2 it is 64; at or below the noise floor it is 0.
    std::vector<std::uint8_t> half(441 * 4, 0);
    for (std::size_t i = 0; i < half.size(); i += 2) half[i + 1] = 0x40;
    live.Reset();
    position = 0;
    EXPECT_EQ(live.Add(wfx, half, position, 2.0, 1, *block), -1);  // 441 frames: no byte yet
    std::vector<std::uint8_t> one(4, 0);
    one[1] = one[3] = 0x40;
    EXPECT_EQ(live.Add(wfx, one, position, 2.0, 1, *block), 0);
    EXPECT_EQ(block->bytes[0], 64);
    EXPECT_EQ(live.Add(wfx, std::vector<std::uint8_t>(442 * 4, 0), position, 2.0, 1, *block), 1);
    EXPECT_EQ(block->bytes[1], 0);

    // 8-bit mono at 8000 Hz: 81 frames per byte; positions past three hours drop.
    wfx.nChannels = 1;
    wfx.wBitsPerSample = 8;
    wfx.nSamplesPerSec = 8000;
    position = static_cast<std::int64_t>(kEnvelopeCapacity) * 100000;
    EXPECT_EQ(live.Add(wfx, std::vector<std::uint8_t>(81, 200), position, 1.0, 1, *block), -1);
    EXPECT_EQ(position, static_cast<std::int64_t>(kEnvelopeCapacity + 1) * 100000);
    // Other layouts add nothing.
    wfx.nChannels = 6;
    position = 0;
    EXPECT_EQ(live.Add(wfx, std::vector<std::uint8_t>(4800, 200), position, 1.0, 1, *block), -1);
    EXPECT_EQ(position, 0);
}

TEST(WavePlayStateTest, GoldenBytesAndOutOfRangeRecordsAreRefused) {
    WavePlayState s;
    s.currentMark = 2;
    s.lastMark = 5;
    s.caretPixel = 7;
    s.hoverMark = 3;
    s.envelopeLength = 1000;
    s.viewStart = 1.5f;
    s.lengthMs = 10000;
    s.caret = 2.0f;
    s.selStart = -1;
    s.selEnd = -1;
    s.samplesPerPixel = 3;
    s.amplitudeScale = 150;
    s.offset = 2650;
    s.secondOffset = -150;
    s.lead = 9;
    std::array<std::uint8_t, kWavePlayStateSize> bytes{};
    s.WriteTo(bytes);
    const std::uint8_t head[] = {2, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 0xE8, 3, 0, 0, 0, 0, 0xC0, 0x3F};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin()));
    EXPECT_EQ(bytes[52], 0x6A);  // -150
    EXPECT_EQ(bytes[55], 0xFF);
    EXPECT_EQ(bytes[56], 9);
    EXPECT_TRUE(std::all_of(bytes.begin() + 60, bytes.end(), [](auto b) { return b == 0; }));
    auto back = WavePlayState::ReadFrom(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->offset, 2650);
    EXPECT_EQ(back->lead, 9);
    // The media window's position fills the last eight bytes.
    s.position = -0x0102030405060708LL;
    s.WriteTo(bytes);
    const std::uint8_t tail[] = {0, 0, 0, 0, 0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE};
    EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), bytes.begin() + 60));
    EXPECT_EQ(WavePlayState::ReadFrom(bytes)->position, s.position);

    struct Bad {
        std::size_t at;
        std::uint32_t value;
    };
    for (Bad b : {Bad{40, 0}, Bad{44, 0}, Bad{44, 0xFFFFFFFF}, Bad{16, 1080001}, Bad{16, 0xFFFFFFFF},
                  Bad{28, 0x7FC00000}, Bad{20, 0x7F800000}}) {
        auto copy = bytes;
        for (int i = 0; i < 4; ++i) copy[b.at + i] = static_cast<std::uint8_t>(b.value >> (8 * i));
        EXPECT_FALSE(WavePlayState::ReadFrom(copy)) << b.at;
    }
}

TEST(EnvelopeSettingsTest, EnvelopeNamesOffsetsAndTheTemporaryFolder) {
    TempDir dir;
    const std::string ini = dir.File("dll.ini");
    std::ofstream(ini) << "[Setting]\nTempDir=" << dir.File("t") << "//\n[ProtectDir]\nDefaultDirName=a/b\\c\n";
    const std::string folder = BuildTempFolder(ini);
    EXPECT_EQ(folder, dir.File("t") + "/abc/voxlore");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_NE(ReadFile(ini).find("DefaultDirName=abc"), std::string::npos);

    EXPECT_EQ(EnvelopeFileName(dir.File("m.mp3"), "/tf", "/td"), dir.File("m.mp3") + ".wfm");
    EXPECT_EQ(EnvelopeFileName("m.mp3", "/tf", "/td"), "/td/m.mp3.wfm");
    EXPECT_EQ(EnvelopeFileName("/no-such-folder/m.mp3", "/tf", "/td"), "/tf/m.mp3.wfm");  // cannot be written

    struct Row {
        const char* path;
        int offset, second;
        bool listed;
    };
    for (Row r : {Row{"a.MPEG", 1500, 0, true}, Row{"a.Wav", 2650, -150, true}, Row{"a.mpa", 1300, 0, true},
                  Row{"a.asx", 880, 0, true}, Row{"a.mp4", 360, 0, true}, Row{"a.avi", 0, 0, false},
                  Row{"wav", 0, 0, false}}) {
        const auto o = OffsetsForMedia(r.path);
        EXPECT_EQ(o.offset, r.offset) << r.path;
        EXPECT_EQ(o.secondOffset, r.second) << r.path;
        EXPECT_EQ(o.listed, r.listed) << r.path;
    }
}

}  // namespace
