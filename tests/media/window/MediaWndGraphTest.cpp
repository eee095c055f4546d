// The media window's graphs with the real plug-ins, the media platform and
// ALSA's file devices: the probe's type blocks and request bytes, the file
// graph's filters, the receive graph's pins and video window, a capture to
// AVI without a camera, and what a release gives back (state, request,
// sockets and file handles).
#include <gtest/gtest.h>
#include <QWidget>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "filters/cast/CastTestSupport.h"
#include "media/devices/CCaptureDevices.h"
#include "media/graph/GraphHelpers.h"
#include "media/window/CMediaWnd.h"
#include "MediaWindowTestSupport.h"
#include "platform/dshow/MediaGuids.h"
#include "platform/ini/Profile.h"
#include "platform/win/Messages.h"
#include "platform/media/MediaPlatform.h"
#include "platform/sound/SoundDevices.h"
#include "platform/video/CaptureGraphBuilder.h"
#include "platform/video/VideoDevices.h"
#include "platform/video/qt/VideoRenderer.h"
#include "support/AlsaFileDevice.h"
#include "support/DecodedMedia.h"
#include "support/MediaFixtures.h"
#include "support/SyntheticCamera.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using casttest::PinOf;

// Both ports go into every request built here. The socket checks look at each port plus 4000,
// which the release test finds busy while a receive graph stands and free again after release.
constexpr int kAudioPort = 7100;
constexpr int kVideoPort = 7200;

// Builds a play-file request for path, with the two send flags as asked and both ports set.
// noReencode defaults to false, so the video goes through the compressor unless asked otherwise:
// the probe announces FMP4 with it set and MP43 without it.
CastRequest FileRequest(const std::string& path, bool audio, bool video, bool noReencode = false) {
    CastRequest r;
    r.playFile = 1;
    r.sendAudio = audio;
    r.sendVideo = video;
    r.noReencode = noReencode;
    r.audioPort = kAudioPort;
    r.videoPort = kVideoPort;
    r.SetFile(FromUtf8(path));
    return r;
}

// Sets the send flags to match the receive flags, because the receiver makes a pin only for
// announced streams. ReceiveGraphWithoutAnyPinBuildsNothing clears sendAudio, and the build then
// returns 0.
CastRequest ReceiveRequest(bool audio, bool video) {
    CastRequest r;
    r.recvAudio = audio;
    r.recvVideo = video;
    r.sendAudio = audio;
    r.sendVideo = video;
    r.audioPort = kAudioPort;
    r.videoPort = kVideoPort;
    return r;
}

// Returns an empty pointer when graph is null or no filter has that name. Callers can therefore
// test the result as a boolean or compare its Get() with another filter's.
ComPtr<IBaseFilter> FilterNamed(IGraphBuilder* graph, const char16_t* name) {
    ComPtr<IBaseFilter> f;
    if (graph) graph->FindFilterByName(name, f.ReleaseAndGetAddressOf());
    return f;
}

// A pin counts as connected only when ConnectedTo succeeds and also yields a peer. A null pin
// counts as unconnected.
bool Connected(IPin* pin) {
    ComPtr<IPin> peer;
    return pin && SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer;
}

// Returns the filter on the far side of the given output pin, the first one by default. The result
// is empty when that pin is missing or unconnected. QueryPinInfo hands back a counted reference to
// the owning filter, and Attach adopts it without adding another.
ComPtr<IBaseFilter> Downstream(IBaseFilter* f, int output = 0) {
    ComPtr<IPin> out = PinOf(f, PINDIR_OUTPUT, output), peer;
    if (!out || FAILED(out->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer) return nullptr;
    PIN_INFO info{};
    peer->QueryPinInfo(&info);
    return ComPtr<IBaseFilter>::Attach(info.pFilter);
}

// Parses one of the window's type blocks back into a media type. The optional is empty when no
// type comes out, which the tests catch with ASSERT_TRUE before using it.
std::optional<CMediaType> BlockType(std::span<const std::uint8_t> block) { return MediaTypeFromBlock(block); }

// Gives 0 when the format bytes carry no bitmap header, so a comparison with a real FourCC fails
// instead of reading through a null header.
DWORD FourCCOf(const CMediaType& mt) {
    auto bih = BitmapHeaderFromBlock(mt.formattype, FormatBytes(mt));
    return bih ? bih->biCompression : 0;
}

// True when this process holds the file open.
bool ProcessHoldsFile(const std::string& path) {
    // weakly_canonical resolves symlinks and relative parts, so the target can match the absolute
    // paths the fd links point to. It also works when the file no longer exists.
    const fs::path target = fs::weakly_canonical(path);
    std::error_code ec;
    // If /proc/self/fd can't be opened, ec is set and the loop sees no entries, so the answer is
    // false.
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code ignored;
        // An unreadable link yields an empty path and is skipped rather than ending the search.
        if (fs::read_symlink(fd.path(), ignored) == target) return true;
    }
    return false;
}

// Binding the port without address reuse fails while any socket holds it.
bool PortFree(int port) {
    // A socket that can't be created reports the port as busy. A check that expects a free port
    // then fails instead of passing by accident.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // Binds to INADDR_ANY on the given port, so a socket bound to any local address on that port
    // makes the bind fail. The probe socket is closed at once, so the check never keeps the port
    // itself.
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class MediaWndGraphTest : public ::testing::Test {
protected:
    // The plug-ins must load before the platform, sound devices, capture builder and video
    // renderer are registered. A failed load stops the test with the loader's error text.
    void SetUp() override {
        ASSERT_TRUE(plugins_.Ok()) << plugins_.Error();
        media::RegisterMediaPlatform();
        sound::RegisterSoundDevices();
        video::RegisterCaptureGraphBuilder();
        video::RegisterVideoRenderer();
    }
    // Every test ends with wnd_'s graph released, so its sockets and file handles are gone before
    // the members are destroyed.
    void TearDown() override { wnd_.ReleaseGraph(); }

    // Graphs that open sockets run only inside the private network.
    static bool InPrivateNetwork() {
        // Only the exact value "1" counts. An unset variable or any other value makes the socket
        // tests skip.
        const char* v = std::getenv("LX_IN_NETNS");
        return v && std::string(v) == "1";
    }

    // Writes the tone into tmp_ at 22,050 Hz, two channels, 16 bits: the format the probe test
    // reads back from the audio block.
    std::string ToneWav(const std::string& name = "tone.wav") {
        return fixtures::WriteToneWav(tmp_.File(name), 22050, 2, 16, 1.0);
    }
    // Writes the AVI and returns its path. A name reused within a test overwrites the earlier
    // file, as the case loops do with case.avi and big.avi.
    std::string Avi(const std::string& name, fixtures::AviSpec spec) {
        fixtures::WriteTestAvi(tmp_.File(name), spec);
        return tmp_.File(name);
    }
    // Fills the window's type blocks from a WAV and an AVI, as the teacher's probe does.
    void ProbeBlocks() {
        CastRequest audio = FileRequest(ToneWav("blocks.wav"), true, false);
        ASSERT_EQ(wnd_.ProbeCastFormats(audio), 1);
        ASSERT_EQ(audio.sendAudio, 1);
        CastRequest video = FileRequest(Avi("blocks.avi", {}), false, true, true);
        ASSERT_EQ(wnd_.ProbeCastFormats(video), 1);
        ASSERT_EQ(video.sendVideo, 1);
    }

    // tmp_ is declared first, so it is built before alsa_ and ini_ take its paths. Members are
    // destroyed in reverse order, so it is destroyed last, after wnd_.
    TempDir tmp_;
    casttest::CastPlugins plugins_{{"Feldspire", "Grisolde", "Hathermoor", "Marrowick", "Quillmere"}};
    // This ALSA file device lives under tmp_. Tests set the capture data it delivers and read back
    // the bytes it was made to play.
    AlsaFileDevice alsa_{tmp_.Path().string()};
    std::string ini_ = tmp_.File("dll.ini");
    // The window under test is built on the INI in tmp_ and has no capture devices.
    CMediaWnd wnd_{ini_};
};

// ---------------------------------------------------------------- probe

TEST_F(MediaWndGraphTest, ProbeOfAToneWavAnnouncesItsPcmType) {
    const std::string wav = ToneWav();
    CastRequest r = FileRequest(wav, true, false);
    // The WAV has audio, so the probe keeps sendAudio at 1 and writes the audio block.
    ASSERT_EQ(wnd_.ProbeCastFormats(r), 1);
    EXPECT_EQ(r.sendAudio, 1);
    // The block now decodes to the WAV's own format: PCM, 22,050 Hz, 2 channels, 16 bits.
    auto type = BlockType(wnd_.AudioTypeBlock());
    ASSERT_TRUE(type);
    EXPECT_EQ(type->majortype, MEDIATYPE_Audio);
    EXPECT_EQ(type->formattype, FORMAT_WaveFormatEx);
    auto wfx = WaveFormatOf(*type);
    ASSERT_TRUE(wfx);
    EXPECT_EQ(wfx->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wfx->nSamplesPerSec, 22050u);
    EXPECT_EQ(wfx->nChannels, 2);
    EXPECT_EQ(wfx->wBitsPerSample, 16);
    // Nothing of the probe stays: no graph, the file closed.
    EXPECT_EQ(wnd_.Graph(), nullptr);
    EXPECT_FALSE(ProcessHoldsFile(wav));
}

// Each case probes a file that lacks a stream it was asked for. That stream's flag must come back
// 0, and its block must keep the bytes of the probe before. For example, a video-only AVI asked
// for both gives sendAudio 0 and sendVideo 1, and only the audio block is compared.
TEST_F(MediaWndGraphTest, ProbeClearsTheBytesOfStreamsTheFileLacksAndKeepsTheirBlocks) {
    ProbeBlocks();
    struct Case {
        const char* name;
        fixtures::AviSpec spec;
        bool wav;
        bool askAudio, askVideo;
        bool keepAudio, keepVideo;
    };
    fixtures::AviSpec videoOnly;
    videoOnly.audio = false;
    fixtures::AviSpec audioOnly;
    audioOnly.video = false;
    const Case cases[] = {
        {"video-only AVI asked for audio", videoOnly, false, true, false, false, false},
        {"video-only AVI asked for both", videoOnly, false, true, true, false, true},
        {"audio-only AVI asked for both", audioOnly, false, true, true, true, false},
        {"WAV asked for video", {}, true, false, true, false, false},
    };
    // Both blocks are copied afresh before each case, since an earlier case may have rewritten the
    // block of a stream it kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> audioBefore(wnd_.AudioTypeBlock().begin(), wnd_.AudioTypeBlock().end());
        const std::vector<std::uint8_t> videoBefore(wnd_.VideoTypeBlock().begin(), wnd_.VideoTypeBlock().end());
        const std::string path = c.wav ? ToneWav("case.wav") : Avi("case.avi", c.spec);
        // noReencode is set, so an AVI's video is probed as stored rather than through the
        // compressor.
        CastRequest r = FileRequest(path, c.askAudio, c.askVideo, true);
        ASSERT_EQ(wnd_.ProbeCastFormats(r), 1);
        EXPECT_EQ(r.sendAudio, c.keepAudio ? 1 : 0);
        EXPECT_EQ(r.sendVideo, c.keepVideo ? 1 : 0);
        // std::equal reads as many bytes from the current block as the snapshot holds. A kept
        // stream's block may change and is not compared.
        if (!c.keepAudio) {
            EXPECT_TRUE(std::equal(audioBefore.begin(), audioBefore.end(), wnd_.AudioTypeBlock().begin()));
        }
        if (!c.keepVideo) {
            EXPECT_TRUE(std::equal(videoBefore.begin(), videoBefore.end(), wnd_.VideoTypeBlock().begin()));
        }
    }
}

TEST_F(MediaWndGraphTest, ProbeAnnouncesTheFilesVideoOrItsReencodedVideo) {
    fixtures::AviSpec spec;
    // The same file gives the stored FMP4 when kept and MP43 when re-encoded. Audio is announced
    // in both cases.
    spec.videoCodec = "mpeg4";  // FMP4: the compressor makes MP43 of it
    const std::string path = Avi("clip.avi", spec);
    struct Case {
        bool noReencode;
        DWORD fourcc;
    };
    for (const Case c : {Case{true, MakeFourCC('F', 'M', 'P', '4')}, Case{false, MakeFourCC('M', 'P', '4', '3')}}) {
        SCOPED_TRACE(c.noReencode ? "as in the file" : "re-encoded");
        CastRequest r = FileRequest(path, true, true, c.noReencode);
        ASSERT_EQ(wnd_.ProbeCastFormats(r), 1);
        EXPECT_EQ(r.sendAudio, 1);
        ASSERT_EQ(r.sendVideo, 1);
        auto video = BlockType(wnd_.VideoTypeBlock());
        ASSERT_TRUE(video);
        EXPECT_EQ(video->majortype, MEDIATYPE_Video);
        EXPECT_EQ(FourCCOf(*video), c.fourcc);
        auto audio = BlockType(wnd_.AudioTypeBlock());
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->majortype, MEDIATYPE_Audio);
    }
}

TEST_F(MediaWndGraphTest, ProbeRefusesATypeTooBigForItsBlock) {
    ProbeBlocks();
    // This snapshot of the video block after ProbeBlocks shows whether the oversized probe left it
    // untouched.
    const std::vector<std::uint8_t> videoBefore(wnd_.VideoTypeBlock().begin(), wnd_.VideoTypeBlock().end());
    // The video block holds 1528 format bytes: an 88-byte header and 1441 more do not fit.
    struct Case {
        int extra;
        bool fits;
    };
    // 1440 extra bytes give 88 + 1440 = 1528, exactly the block's room, so sendVideo stays 1 and
    // cbFormat reads 1528. One more byte makes 1529: the flag is cleared and the block keeps the
    // earlier bytes.
    for (const Case c : {Case{1441, false}, Case{1440, true}}) {
        SCOPED_TRACE(c.extra);
        fixtures::AviSpec spec;
        spec.videoExtraBytes = c.extra;
        CastRequest r = FileRequest(Avi("big.avi", spec), false, true, true);
        ASSERT_EQ(wnd_.ProbeCastFormats(r), 1);
        EXPECT_EQ(r.sendVideo, c.fits ? 1 : 0);
        // A type that fits must rewrite the block, so "unchanged" is expected exactly when the
        // type does not fit.
        const bool unchanged = std::equal(videoBefore.begin(), videoBefore.end(), wnd_.VideoTypeBlock().begin());
        EXPECT_EQ(unchanged, !c.fits);
        if (c.fits) {
            auto video = BlockType(wnd_.VideoTypeBlock());
            ASSERT_TRUE(video);
            EXPECT_EQ(video->cbFormat, 88u + 1440u);
        }
    }
}

// ---------------------------------------------------------------- file graph

TEST_F(MediaWndGraphTest, FileGraphHoldsItsFiltersUnderTheirNames) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "senders open sockets: run inside scripts/netns-run.sh";
    fixtures::AviSpec spec;
    spec.videoCodec = "mpeg4";
    const std::string avi = Avi("clip.avi", spec);

    // Sent as it is: the senders and the effect, no compressor.
    CastRequest plain = FileRequest(avi, true, true, true);
    // A built file graph stays stopped, and the window stores the request exactly as it was
    // passed.
    ASSERT_EQ(wnd_.BuildCastGraph(plain), 1);
    EXPECT_EQ(wnd_.State(), CMediaWnd::kStateStopped);
    EXPECT_EQ(wnd_.GetCastRequest(), plain);
    IGraphBuilder* g = wnd_.Graph();
    for (const char16_t* name : {u"Tolvane for MediaFile", u"Zandrel for MediaFile", u"AudioEffect for MediaFile"})
        EXPECT_TRUE(FilterNamed(g, name)) << ToUtf8(name);
    // With noReencode set, no compressor is added.
    EXPECT_FALSE(FilterNamed(g, u"Video Compressor"));
    // The audio runs through the sender into the effect, the video through its sender.
    auto audioSender = FilterNamed(g, u"Tolvane for MediaFile");
    EXPECT_EQ(Downstream(audioSender.Get()).Get(), FilterNamed(g, u"AudioEffect for MediaFile").Get());
    EXPECT_TRUE(Connected(PinOf(FilterNamed(g, u"Zandrel for MediaFile").Get(), PINDIR_INPUT).Get()));

    // Re-encoded: compressor -> video sender -> null renderer, fed through the tee.
    CastRequest reencode = FileRequest(avi, true, true, false);
    // Building again on the same window replaces its graph, so g is fetched again instead of being
    // reused.
    ASSERT_EQ(wnd_.BuildCastGraph(reencode), 1);
    g = wnd_.Graph();
    auto tee = FilterNamed(g, u"Video Inf Tee");
    auto compressor = FilterNamed(g, u"Video Compressor");
    auto videoSender = FilterNamed(g, u"Zandrel for MediaFile");
    ASSERT_TRUE(tee && compressor && videoSender);
    // When re-encoding, the tee feeds the compressor, the compressor feeds the video sender, and
    // the sender ends in the null video renderer.
    EXPECT_EQ(Downstream(tee.Get()).Get(), compressor.Get());
    EXPECT_EQ(Downstream(compressor.Get()).Get(), videoSender.Get());
    EXPECT_EQ(Downstream(videoSender.Get()).Get(), FilterNamed(g, u"Video Renderer Null").Get());
    audioSender = FilterNamed(g, u"Tolvane for MediaFile");
    EXPECT_EQ(Downstream(audioSender.Get()).Get(), FilterNamed(g, u"AudioEffect for MediaFile").Get());
    EXPECT_EQ(reencode.sendAudio, 1);
    EXPECT_EQ(reencode.sendVideo, 1);

    // A WAV has no video to send: no video sender, byte 7 cleared.
    CastRequest wav = FileRequest(ToneWav(), true, true);
    // Both streams are asked for. The build clears sendVideo in the caller's request and in the
    // stored copy alike, while audio stays on.
    ASSERT_EQ(wnd_.BuildCastGraph(wav), 1);
    EXPECT_FALSE(FilterNamed(wnd_.Graph(), u"Zandrel for MediaFile"));
    EXPECT_EQ(wav.sendVideo, 0);
    EXPECT_EQ(wav.sendAudio, 1);
    EXPECT_EQ(wnd_.GetCastRequest().sendVideo, 0);
}

// A missing file and a file holding only a MIDI header both fail with an HRESULT. In both cases
// the stored request is left empty.
TEST_F(MediaWndGraphTest, FileThatCannotBePlayedFailsWithItsResult) {
    WriteFile(tmp_.File("song.mid"), "MThd");
    for (const std::string& path : {tmp_.File("missing.wav"), tmp_.File("song.mid")}) {
        SCOPED_TRACE(path);
        CastRequest r = FileRequest(path, false, false);
        const HRESULT hr = wnd_.BuildCastGraph(r);
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_EQ(wnd_.GetCastRequest(), CastRequest{});
    }
}

// ---------------------------------------------------------------- receive graph

TEST_F(MediaWndGraphTest, ReceiveGraphRendersOnePinPerStreamAndSetsUpTheVideoWindowOnlyWithVideo) {
    // Sockets are opened here, so the test runs only in the private network.
    if (!InPrivateNetwork()) GTEST_SKIP() << "the receiver joins groups: run inside scripts/netns-run.sh";
    // ProbeBlocks fills both type blocks before any receive build.
    ProbeBlocks();
    struct Case {
        const char* name;
        bool video;
        int pins;
        bool videoWindow;
    };
    // With video, the source gets two pins and the graph gets a video window. Audio only gives one
    // pin and no video window.
    for (const Case c : {Case{"audio and video", true, 2, true}, Case{"audio only", false, 1, false}}) {
        SCOPED_TRACE(c.name);
        CastRequest r = ReceiveRequest(true, c.video);
        // Unlike file and capture graphs, which the build leaves stopped, a receive graph is left
        // running.
        ASSERT_EQ(wnd_.BuildCastGraph(r), 1);
        EXPECT_EQ(wnd_.State(), CMediaWnd::kStateRunning);
        auto source = FilterNamed(wnd_.Graph(), u"Pommerel");
        ASSERT_TRUE(source);
        EXPECT_EQ(casttest::PinCount(source.Get()), c.pins);
        for (int i = 0; i < c.pins; ++i) EXPECT_TRUE(Connected(PinOf(source.Get(), PINDIR_OUTPUT, i).Get())) << i;
        // The audio runs through the grab filter.
        EXPECT_EQ(Downstream(source.Get()).Get(), FilterNamed(wnd_.Graph(), u"Kestrune").Get());
        EXPECT_EQ(wnd_.HasVideoWindow(), c.videoWindow);
        if (c.videoWindow) {
            // The graph's IVideoWindow must send its messages to the window's handle and carry the
            // WS_CHILD style.
            ComPtr<IVideoWindow> vw = ComPtr<IGraphBuilder>(wnd_.Graph()).As<IVideoWindow>();
            OAHWND drain = 0;
            long style = 0;
            ASSERT_EQ(vw->get_MessageDrain(&drain), S_OK);
            EXPECT_EQ(drain, static_cast<OAHWND>(wnd_.Hwnd()));
            ASSERT_EQ(vw->get_WindowStyle(&style), S_OK);
            EXPECT_TRUE(style & WS_CHILD);
        }
    }
}

TEST_F(MediaWndGraphTest, ReceiveGraphWithoutAnyPinBuildsNothing) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    CastRequest r = ReceiveRequest(true, false);
    r.sendAudio = 0;  // nothing announced: no pin
    // The build returns 0, not a failure HRESULT, and the graph is not left running.
    EXPECT_EQ(wnd_.BuildCastGraph(r), 0);
    EXPECT_NE(wnd_.State(), CMediaWnd::kStateRunning);
}

// ---------------------------------------------------------------- capture graph

TEST_F(MediaWndGraphTest, CaptureToAviWithoutACameraWritesTheAudioStreamOnly) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    // The ALSA device is given a 440 Hz stereo tone at 22,050 Hz to capture.
    alsa_.SetCaptureData(MakeToneS16(22050, 2, 440.0, 4.0));
    CCaptureDevices devices(tmp_.File("devices.ini"));
    devices.EnumDevices();
    // The device manager reads its own INI and must find at least one audio input.
    ASSERT_FALSE(devices.m_AudioInputNames.empty());
    // This window is given the device manager, so a capture request has devices to build from.
    CMediaWnd wnd(ini_, &devices);

    const std::string avi = tmp_.File("capture.avi");
    // The file starts with text that is not media. The AVI decoded at the end therefore comes from
    // the capture.
    WriteFile(avi, "an old capture");
    CastRequest r;
    r.captureAudio = 1;
    r.captureVideo = 1;  // asked for, but there is no camera
    r.captureToAvi = 1;
    r.SetFile(FromUtf8(avi));
    ASSERT_EQ(wnd.BuildCastGraph(r), 1);
    EXPECT_EQ(wnd.State(), CMediaWnd::kStateStopped);
    // Both flags are true even without a camera. The decode at the end shows that no video stream
    // was written.
    EXPECT_TRUE(wnd.HasAudio() && wnd.HasVideo());

    auto control = ComPtr<IGraphBuilder>(wnd.Graph()).As<IMediaControl>();
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // About a second of 22,050 Hz 16-bit stereo.
    EXPECT_TRUE(testwait::WaitUntil([&] {
        std::error_code ec;
        return fs::file_size(avi, ec) > 100'000 && !ec;
    }));
    // The graph is released before the manager's filters are reset, as in the camera test.
    wnd.ReleaseGraph();
    // The manager keeps its bound filters until they are reset without monikers.
    devices.ReleaseMonikers();
    devices.ResetAudioCaptureFilter();
    devices.ResetVideoCaptureFilter();

    // The closed file must decode as an AVI with one audio stream, no video, the fed-in 22,050 Hz
    // stereo format and over half a second of sound.
    auto media = fixtures::DecodeMedia(avi);
    ASSERT_TRUE(media.ok);
    EXPECT_EQ(media.container, "avi");
    EXPECT_EQ(media.CountOf("audio"), 1);
    EXPECT_EQ(media.CountOf("video"), 0);
    EXPECT_EQ(media.sampleRate, 22050);
    EXPECT_EQ(media.channels, 2);
    EXPECT_GT(media.AudioSeconds(), 0.5);
}

TEST_F(MediaWndGraphTest, CaptureWithACameraAnnouncesItsFormatsAndSendsBothStreams) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    // Video devices are registered only in this test, so the synthetic camera can be enumerated.
    video::RegisterVideoDevices();
    SyntheticCameras cams({u"Test Camera"});
    // The device delivers 44,100 Hz mono, yet the probe announces 22,050 Hz stereo: the audio
    // block takes the capture preset, not the data's format.
    alsa_.SetCaptureData(MakeToneS16(44100, 1, 440.0, 2.0));
    const std::string devicesIni = tmp_.File("devices.ini");
    // The index is written into the INI before the manager is built on that file.
    ini::WriteInt(devicesIni, u"Setting", u"VideoInputDeviceIndex", 1);
    CCaptureDevices devices(devicesIni);
    devices.EnumDevices();
    ASSERT_TRUE(devices.HasVideoCapture());
    {
        CMediaWnd wnd(ini_, &devices);
        CastRequest r;
        r.captureAudio = r.captureVideo = r.sendAudio = r.sendVideo = 1;
        r.audioPort = kAudioPort;
        r.videoPort = kVideoPort;

        // The probe announces the capture preset (22,050 Hz 16-bit stereo) and the compressed picture.
        CastRequest probe = r;
        ASSERT_EQ(wnd.ProbeCastFormats(probe), 1);
        EXPECT_EQ(probe.sendAudio, 1);
        EXPECT_EQ(probe.sendVideo, 1);
        auto audio = BlockType(wnd.AudioTypeBlock());
        ASSERT_TRUE(audio);
        auto wfx = WaveFormatOf(*audio);
        ASSERT_TRUE(wfx);
        EXPECT_EQ(wfx->nSamplesPerSec, 22050u);
        EXPECT_EQ(wfx->nChannels, 2);
        EXPECT_EQ(wfx->wBitsPerSample, 16);
        auto video = BlockType(wnd.VideoTypeBlock());
        ASSERT_TRUE(video);
        EXPECT_EQ(FourCCOf(*video), MakeFourCC('M', 'P', '4', '3'));

        ASSERT_EQ(wnd.BuildCastGraph(r), 1);
        EXPECT_EQ(r.sendAudio, 1);
        EXPECT_EQ(r.sendVideo, 1);
        EXPECT_EQ(wnd.State(), CMediaWnd::kStateStopped);
        IGraphBuilder* g = wnd.Graph();
        auto compressor = FilterNamed(g, u"Video Compressor");
        auto videoSender = FilterNamed(g, u"Zandrel for Capture");
        auto audioSender = FilterNamed(g, u"Tolvane for Capture");
        ASSERT_TRUE(compressor && videoSender && audioSender);
        EXPECT_EQ(Downstream(compressor.Get()).Get(), videoSender.Get());
        EXPECT_EQ(Downstream(videoSender.Get()).Get(), FilterNamed(g, u"Video Renderer Null").Get());
        // Captured audio runs from its sender through Kestrune into the null audio renderer.
        EXPECT_EQ(Downstream(audioSender.Get()).Get(), FilterNamed(g, u"Kestrune").Get());
        EXPECT_EQ(Downstream(FilterNamed(g, u"Kestrune").Get()).Get(), FilterNamed(g, u"Audio Renderer Null").Get());
        EXPECT_TRUE(wnd.HasVideoWindow());  // the local picture
        // The camera delivers RGB24 at the frame rate setting (30 a second).
        AM_MEDIA_TYPE mt{};
        ASSERT_EQ(PinOf(devices.m_pVideoCapture, PINDIR_OUTPUT)->ConnectionMediaType(&mt), S_OK);
        EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB24);
        ASSERT_EQ(mt.formattype, FORMAT_VideoInfo);
        VIDEOINFOHEADER vih;
        std::memcpy(&vih, mt.pbFormat, sizeof vih);
        // AvgTimePerFrame is in 100-nanosecond units, so 10,000,000 / 30 gives 333,333 per frame.
        EXPECT_EQ(vih.AvgTimePerFrame, 10'000'000 / 30);
        FreeMediaType(mt);
        wnd.ReleaseGraph();
    }
    // With the window gone, the manager drops its monikers and resets both capture filters.
    devices.ReleaseMonikers();
    devices.ResetAudioCaptureFilter();
    devices.ResetVideoCaptureFilter();
}

// ---------------------------------------------------------------- with the controller

using HostValues = TestMediaHost;

using PlainSkin = PlainWaveSkin;

// A window made by Init, as the controller owns it: classroom 7, its owner
// recording the messages it gets.
class MediaWndInitTest : public MediaWndGraphTest {
protected:
    // Graph windows post through win::PostMessage so graph events reach the owner's handler. The
    // parent is shown at 800 × 600 so the video widget's visibility and geometry can be checked.
    void SetUp() override {
        MediaWndGraphTest::SetUp();
        SetGraphWindowPoster([](OAHWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
            return win::PostMessage(static_cast<HWND>(hwnd), message, wParam, lParam);
        });
        parent_.resize(800, 600);
        parent_.show();
    }
    void TearDown() override {
        // The window is destroyed and freed first. Then the poster is cleared, and the base
        // fixture releases wnd_'s graph.
        if (window_) window_->Destroy();
        window_.reset();
        SetGraphWindowPoster({});
        MediaWndGraphTest::TearDown();
    }
    // Replaces window_ with a new window initialised for the given station and player roles,
    // classroom 7, the owner's handle, the host and the skin. Init must return 1. The previous
    // window is freed by the replacement, so the loops call Destroy on it first.
    CMediaWnd& Make(int stationRole, int playerRole) {
        window_ = std::make_unique<CMediaWnd>(ini_);
        EXPECT_EQ(window_->Init(stationRole, playerRole, &parent_, owner_.Hwnd(), &host_, 7, nullptr, &skin_), 1);
        return *window_;
    }
    // The video renderer's widget of the window's graph, null without one.
    QWidget* VideoWidget() const {
        // Finds the graph's video renderer and reaches its widget by casting through CBaseFilter
        // to CVideoRenderer. Returns null when there is no renderer.
        ComPtr<IBaseFilter> renderer;
        if (FAILED(media::FindVideoRendererFilter(window_->Graph(), &renderer)) || !renderer) return nullptr;
        return static_cast<video::CVideoRenderer*>(static_cast<CBaseFilter*>(renderer.Get()))->Widget();
    }

    QWidget parent_;
    HostValues host_;
    PlainSkin skin_;
    // Holds every message the owner receives, with its lParam, in order of arrival.
    std::vector<std::pair<UINT, LPARAM>> messages_;
    // The owner records each message. On kReleaseNow it releases window_'s graph from inside its
    // handler, which lets a test end a build that is waiting for messages.
    win::FunctionTarget owner_{[this](UINT msg, WPARAM, LPARAM l) {
        messages_.emplace_back(msg, l);
        if (msg == kReleaseNow && window_) window_->ReleaseGraph();
        return LRESULT{0};
    }};
    static constexpr UINT kReleaseNow = WM_USER + 500;  // the owner releases the window's graph
    std::unique_ptr<CMediaWnd> window_;
};

// With showVideo on, the renderer's widget is a visible child of parent_ at the fixed rectangle.
// With it off, the widget is still parented but hidden.
TEST_F(MediaWndInitTest, FileGraphPlacesItsVideoAsTheControllerShowsIt) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    const std::string avi = Avi("clip.avi", {});
    struct Case {
        bool showVideo;
        bool visible;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.showVideo);
        // The host value is changed before Make and the build of each case.
        host_.showVideo = c.showVideo;
        CMediaWnd& wnd = Make(CMediaWnd::kStationTeacher, CMediaWnd::kPlayerMaster);
        CastRequest r = FileRequest(avi, true, true, true);
        ASSERT_EQ(wnd.BuildCastGraph(r), 1);
        ASSERT_TRUE(wnd.HasVideoWindow());
        QWidget* video = VideoWidget();
        ASSERT_TRUE(video);
        EXPECT_EQ(video->parentWidget(), &parent_);
        EXPECT_EQ(video->isVisible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(video->geometry(), QRect(468, 62, 320, 240));
        }
        // Destroyed before the next Make replaces the window.
        window_->Destroy();
    }
}

TEST_F(MediaWndInitTest, LiveTeachingSetsTheWaveformOffsetsByStream) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    host_.mode = IMediaHost::kModeLive;
    struct Case {
        bool video;
        int offset, second;
    };
    const std::string avi = Avi("clip.avi", {});
    // The same AVI is used both times, and only the request's video flag differs. The waveform
    // offsets follow that flag.
    for (const Case c : {Case{true, 360, 0}, Case{false, 2650, -150}}) {
        CMediaWnd& wnd = Make(CMediaWnd::kStationTeacher, CMediaWnd::kPlayerMaster);
        CastRequest r = FileRequest(avi, true, c.video, true);
        ASSERT_EQ(wnd.BuildCastGraph(r), 1);
        EXPECT_EQ(wnd.WaveView().Offset(), c.offset);
        EXPECT_EQ(wnd.WaveView().SecondOffset(), c.second);
        window_->Destroy();
    }
}

TEST_F(MediaWndInitTest, PlayedFileSoundsThroughTheSenderAndEndsWithAGraphEvent) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    // The group receiver is opened before the graph runs.
    casttest::RawReceiver group("236.2.1.7", kAudioPort + 4000);
    CMediaWnd& wnd = Make(CMediaWnd::kStationTeacher, CMediaWnd::kPlayerMaster);
    CastRequest r = FileRequest(fixtures::WriteToneWav(tmp_.File("tone.wav"), 22050, 2, 16, 1.0), true, false);
    ASSERT_EQ(wnd.BuildCastGraph(r), 1);
    auto control = ComPtr<IGraphBuilder>(wnd.Graph()).As<IMediaControl>();
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // Messages are pumped on every poll, so the posted graph event reaches the owner's handler and
    // lands in messages_.
    const auto ended = [&] {
        win::PumpMessages();
        return std::find(messages_.begin(), messages_.end(), std::pair<UINT, LPARAM>(WM_LM_GRAPHEVENT, 101)) != messages_.end();
    };
    EXPECT_TRUE(testwait::WaitUntil(ended));
    EXPECT_TRUE(group.WaitForCount(1, std::chrono::seconds(30)));  // the class hears it
    wnd.ReleaseGraph();  // the device is closed: what it buffered is written out
    const auto played = alsa_.Played();
    // At 4 bytes a frame, 22,050 × 4 × 3 / 4 = 66,150 bytes: at least three quarters of one second
    // at this format must have been played.
    EXPECT_GE(played.size(), 22050u * 4 * 3 / 4);
    // The played bytes are read as 22,050 Hz stereo samples and must measure 440 Hz within 10 Hz.
    EXPECT_NEAR(MeasureFrequencyS16(played, 22050, 2), 440.0, 10.0);
}

TEST_F(MediaWndInitTest, ReceiveGraphComputesLiveSourceAndMasterSyncFromTheController) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    struct Case {
        int station, player, classState;
        bool masterSync;
    };
    // Master sync is on only for a student station with the master player during class. Each other
    // case changes exactly one of those three and leaves it off.
    const Case cases[] = {
        {CMediaWnd::kStationStudent, CMediaWnd::kPlayerMaster, IMediaHost::kStateInClass, true},
        {CMediaWnd::kStationStudent, CMediaWnd::kPlayerMaster, 100, false},
        {CMediaWnd::kStationStudent, CMediaWnd::kPlayerSlave, IMediaHost::kStateInClass, false},
        {CMediaWnd::kStationTeacher, CMediaWnd::kPlayerMaster, IMediaHost::kStateInClass, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.station << " " << c.player << " " << c.classState);
        host_.classState = c.classState;
        CMediaWnd& wnd = Make(c.station, c.player);
        // Every receive test made by Make sets this audio format before building.
        wnd.SetAudioFormat(11);
        CastRequest r = ReceiveRequest(true, false);
        ASSERT_EQ(wnd.BuildCastGraph(r), 1);
        EXPECT_EQ(wnd.MasterSyncMode(), c.masterSync);
        // The stored request equals the one passed, unchanged by the build.
        EXPECT_EQ(wnd.GetCastRequest(), r);
        EXPECT_FALSE(wnd.HasVideoWindow());
        window_->Destroy();
    }
}

TEST_F(MediaWndInitTest, ReceivedFileIsRecordedAndPlayedByTheGrabFilterAlone) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    CMediaWnd& wnd = Make(CMediaWnd::kStationStudent, CMediaWnd::kPlayerMaster);
    wnd.SetAudioFormat(11);
    const std::string recording = tmp_.File("answer.wav");
    // Recording starts before the build, and the test checks that the file is held after the build
    // and let go with the graph.
    ASSERT_EQ(wnd.StartRecordFile(FromUtf8(recording), 500, media::MakePcmFormat(11)), 1);
    wnd.SetRecordingPath(FromUtf8(recording));
    CastRequest r = ReceiveRequest(true, false);
    // Only the file stream is received, and it is grabbed.
    r.recvAudio = 0;
    r.recvFile = 1;
    r.grabAudio = 1;
    ASSERT_EQ(wnd.BuildCastGraph(r), 1);
    EXPECT_TRUE(ProcessHoldsFile(recording));
    // The grab filter plays in step with the waveform: the renderer is silent.
    long volume = 0;
    ASSERT_EQ(ComPtr<IGraphBuilder>(wnd.Graph()).As<IBasicAudio>()->get_Volume(&volume), S_OK);
    // The graph's volume reads kSilent, so what is heard comes from the grab filter.
    EXPECT_EQ(volume, CMediaWnd::kSilent);
    EXPECT_EQ(Downstream(FilterNamed(wnd.Graph(), u"Pommerel").Get()).Get(), FilterNamed(wnd.Graph(), u"Kestrune").Get());
    wnd.ReleaseGraph();
    EXPECT_FALSE(ProcessHoldsFile(recording));
}

TEST_F(MediaWndInitTest, ReleaseHandledWhileTheReceiverRendersEndsTheBuild) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    CMediaWnd& wnd = Make(CMediaWnd::kStationStudent, CMediaWnd::kPlayerMaster);
    wnd.SetAudioFormat(11);
    // Handled in the short dispatching wait before the first pin is rendered.
    win::PostMessage(owner_.Hwnd(), kReleaseNow, 0, 0);
    CastRequest r = ReceiveRequest(true, false);
    // The owner's release during the build makes it return E_ABORT. No graph is left, the state is
    // back to no graph, and the audio port plus 4000 can be bound again.
    EXPECT_EQ(wnd.BuildCastGraph(r), E_ABORT);
    EXPECT_EQ(wnd.Graph(), nullptr);
    EXPECT_EQ(wnd.State(), CMediaWnd::kStateNoGraph);
    EXPECT_TRUE(PortFree(kAudioPort + 4000));
}

// ---------------------------------------------------------------- release

TEST_F(MediaWndGraphTest, ReleaseLeavesNoGraphNoRequestAndGivesBackSocketsAndFiles) {
    if (!InPrivateNetwork()) GTEST_SKIP() << "run inside scripts/netns-run.sh";
    ProbeBlocks();
    CastRequest receive = ReceiveRequest(true, true);
    ASSERT_EQ(wnd_.BuildCastGraph(receive), 1);
    // While the receive graph stands, both ports plus 4000 are held.
    EXPECT_FALSE(PortFree(kAudioPort + 4000));
    EXPECT_FALSE(PortFree(kVideoPort + 4000));
    wnd_.ReleaseGraph();
    EXPECT_EQ(wnd_.State(), CMediaWnd::kStateNoGraph);
    EXPECT_EQ(wnd_.GetCastRequest(), CastRequest{});
    EXPECT_EQ(wnd_.Graph(), nullptr);
    EXPECT_FALSE(wnd_.HasVideoWindow());
    EXPECT_TRUE(PortFree(kAudioPort + 4000));
    EXPECT_TRUE(PortFree(kVideoPort + 4000));

    const std::string wav = ToneWav("played.wav");
    CastRequest file = FileRequest(wav, true, false);
    ASSERT_EQ(wnd_.BuildCastGraph(file), 1);
    // A built file graph holds the WAV open until it is released.
    EXPECT_TRUE(ProcessHoldsFile(wav));
    wnd_.ReleaseGraph();
    EXPECT_EQ(wnd_.State(), CMediaWnd::kStateNoGraph);
    EXPECT_EQ(wnd_.GetCastRequest(), CastRequest{});
    EXPECT_FALSE(ProcessHoldsFile(wav));
    // A second release does nothing.
    wnd_.ReleaseGraph();
    EXPECT_EQ(wnd_.State(), CMediaWnd::kStateNoGraph);
}

}  // namespace
