// The graph helpers of the media engine on real files: formats, durations
// and bitmap headers of each generated kind, the stream probe, the presets,
// the media-type blocks and the pin and renderer searches.
#include "MediaGraphFixture.h"

#include "media/graph/GraphHelpers.h"
#include "media/graph/MediaErrors.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "platform/dshow/GraphPins.h"
#include "platform/dshow/MediaGuids.h"

namespace {

// The base set-up runs first, so the temporary registry, the media platform and the graph already
// exist when the test renderers are registered.
class GraphHelpersTest : public MediaGraphFixture {
protected:
    void SetUp() override {
        MediaGraphFixture::SetUp();
        testrenderers::Register();
    }
};

// Every kind is reported as 44100 Hz stereo 16-bit PCM, even when its codec is MP3, WMA or AAC, so
// the helper describes the decoded format. The 160x120 header comes from the FixtureSpec defaults.
TEST_F(GraphHelpersTest, EveryKindReportsItsAudioFormatVideoHeaderAndStreams) {
    for (const FixtureKind& kind : PlaybackKinds()) {
        SCOPED_TRACE(kind.file);
        const std::string path = Fixture(kind.file, kind.spec);
        const WString file = FromUtf8(path);
        media::MediaFileAudioRecord audio;
        ASSERT_TRUE(media::GetMediaFileAudioFormat(file, &audio));
        EXPECT_EQ(audio.format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(audio.format.nSamplesPerSec, 44100u);
        EXPECT_EQ(audio.format.nChannels, 2);
        EXPECT_EQ(audio.format.wBitsPerSample, 16);
        EXPECT_NEAR(double(audio.duration) / UNITS, 4.0, 0.1);
        EXPECT_EQ(WString(audio.path.data()), file);

        const bool video = kind.spec.video != AV_CODEC_ID_NONE;
        media::MediaFileVideoRecord info;
        EXPECT_EQ(media::GetMediaFileInfo(file, &info), 0);
        EXPECT_EQ(info.compressed, video ? 1 : 0);
        EXPECT_EQ(info.header.biWidth, video ? 160 : 0);
        EXPECT_EQ(info.header.biHeight, video ? 120 : 0);

        // hasVideo starts true so that an audio-only file shows the probe actively clearing it
        // rather than leaving it untouched.
        bool hasAudio = false, hasVideo = true;
        EXPECT_EQ(media::ProbeMediaStreams(file, &hasAudio, &hasVideo), 1);
        EXPECT_TRUE(hasAudio);
        EXPECT_EQ(hasVideo, video);
        // Nothing keeps the file open: it can be removed and replaced at once.
        EXPECT_EQ(std::remove(path.c_str()), 0);
    }
}

// Both flags start true, so the missing file proves the probe clears them on failure as well as
// returning 0.
TEST_F(GraphHelpersTest, ProbesFailForMissingAndUnplayableFiles) {
    bool a = true, v = true;
    EXPECT_EQ(media::ProbeMediaStreams(FromUtf8(tmp_.File("none.wav")), &a, &v), 0);
    EXPECT_FALSE(a);
    EXPECT_FALSE(v);
    media::MediaFileAudioRecord audio;
    // The non-zero preset shows that a failed format query resets the duration to 0.
    audio.duration = 5;
    EXPECT_FALSE(media::GetMediaFileAudioFormat(FromUtf8(WriteFile(tmp_.File("x.mid"), "MThd")), &audio));
    EXPECT_EQ(audio.duration, 0);
    media::MediaFileVideoRecord info;
    // GetMediaFileInfo returns 0 here just as it does on success, so only the reset of compressed
    // to 0 shows the failure.
    info.compressed = 1;
    EXPECT_EQ(media::GetMediaFileInfo(FromUtf8(WriteFile(tmp_.File("x.avi"), std::string(100, 'x'))), &info), 0);
    EXPECT_EQ(info.compressed, 0);
}

TEST_F(GraphHelpersTest, PcmPresetsAndAudioMediaTypeBlock) {
    struct Case {
        int preset;
        DWORD rate;
        WORD channels, bits, align;
    };
    // Presets -1 and 16 lie outside the table and both come out as 11025 Hz mono 16-bit. The
    // average byte rate is the rate times the block align, for example 44100 * 4 = 176400 for
    // preset 15.
    for (Case c : {Case{0, 8000, 1, 8, 1}, Case{1, 8000, 1, 16, 2}, Case{6, 11025, 2, 8, 2}, Case{10, 22050, 2, 8, 2}, Case{11, 22050, 2, 16, 4},
                   Case{15, 44100, 2, 16, 4}, Case{-1, 11025, 1, 16, 2}, Case{16, 11025, 1, 16, 2}}) {
        SCOPED_TRACE(c.preset);
        const WAVEFORMATEX w = media::MakePcmFormat(c.preset);
        EXPECT_EQ(w.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(w.nSamplesPerSec, c.rate);
        EXPECT_EQ(w.nChannels, c.channels);
        EXPECT_EQ(w.wBitsPerSample, c.bits);
        EXPECT_EQ(w.nBlockAlign, c.align);
        EXPECT_EQ(w.nAvgBytesPerSec, c.rate * c.align);
        EXPECT_EQ(w.cbSize, 0);
    }
    std::array<std::uint8_t, media::kAudioBlockSize> block;
    // The 0xEE fill makes any byte the helper leaves unwritten visible, so the zero checks below
    // prove it clears the area behind the format.
    block.fill(0xEE);
    ASSERT_EQ(media::MakeAudioMediaType(media::MakePcmFormat(15), block), 1);
    ByteReader r(block);
    MediaTypeImage image = ReadMediaTypeImage(r);
    EXPECT_EQ(image.majortype, MEDIATYPE_Audio);
    EXPECT_EQ(image.subtype, MEDIASUBTYPE_PCM);
    EXPECT_EQ(image.bFixedSizeSamples, TRUE);
    // The sample size is preset 15's block align: 2 channels * 2 bytes = 4.
    EXPECT_EQ(image.lSampleSize, 4u);
    EXPECT_EQ(image.formattype, FORMAT_WaveFormatEx);
    // 18 is the size of a WAVEFORMATEX whose cbSize is 0.
    EXPECT_EQ(image.cbFormat, 18u);
    EXPECT_EQ(block[72], 1);           // format tag
    // The format image starts at byte 72, and nSamplesPerSec sits 4 bytes into it. It is
    // little-endian, so its low byte 0x44 comes first.
    EXPECT_EQ(block[72 + 4], 0x44);    // 44100 = 0xAC44
    EXPECT_EQ(block[72 + 18], 0);      // zero behind the format
    // The block is large enough to hold byte 299, and that last byte is cleared too.
    EXPECT_EQ(block[299], 0);
}

TEST_F(GraphHelpersTest, PinSearchesRenderersAndTheUpstreamSplitterPin) {
    FixtureSpec spec;
    spec.container = "avi";
    spec.audio = AV_CODEC_ID_MP3;
    spec.video = AV_CODEC_ID_MSMPEG4V3;
    spec.seconds = 1.0;
    const WString file = FromUtf8(Fixture("clip.avi", spec));
    ComPtr<IBaseFilter> renderer;
    // Before RenderFile the graph holds no renderer, so both searches fail. A null graph and a
    // null media type fail with different codes.
    EXPECT_EQ(media::FindAudioRendererFilter(graph_.Get(), &renderer), E_FAIL);  // no renderer yet
    EXPECT_EQ(media::FindVideoRendererFilter(graph_.Get(), &renderer), E_FAIL);
    EXPECT_EQ(media::FindRendererOfType(nullptr, &MEDIATYPE_Audio, &renderer), E_NOINTERFACE);
    EXPECT_EQ(media::FindRendererOfType(graph_.Get(), nullptr, &renderer), E_POINTER);
    ASSERT_TRUE(SUCCEEDED(graph_->RenderFile(file.c_str(), nullptr)));

    ComPtr<IBaseFilter> audioRenderer, videoRenderer;
    ASSERT_EQ(media::FindAudioRendererFilter(graph_.Get(), &audioRenderer), S_OK);
    ASSERT_EQ(media::FindVideoRendererFilter(graph_.Get(), &videoRenderer), S_OK);
    int inputs = -1, outputs = -1;
    EXPECT_EQ(media::CountPinsByDirection(audioRenderer.Get(), &inputs, &outputs), S_OK);
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(outputs, 0);
    EXPECT_EQ(media::CountPinsByDirection(nullptr, &inputs, &outputs), E_POINTER);
    ComPtr<IPin> pin;
    // The audio renderer has one input pin, so index 1 fails and leaves the out pointer empty.
    EXPECT_EQ(media::FindPinByDirection(audioRenderer.Get(), PINDIR_INPUT, 1, &pin), E_FAIL);
    EXPECT_FALSE(pin);

    // From the video decoder's output up to the splitter's audio pin.
    ComPtr<IPin> rendererIn = media::InputPinAt(videoRenderer.Get(), 0);
    ComPtr<IPin> decoderOut;
    // The walk upward starts from the pin feeding the video renderer, which is the video decoder's
    // output.
    ASSERT_EQ(rendererIn->ConnectedTo(decoderOut.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPin> audioPin;
    ASSERT_EQ(media::FindUpstreamSplitterPin(decoderOut.Get(), MEDIATYPE_Audio, 0, &audioPin), S_OK);
    // QueryPinInfo adds a reference to the owning filter, so it is released at once. Only the name
    // is needed.
    PIN_INFO info{};
    audioPin->QueryPinInfo(&info);
    if (info.pFilter) info.pFilter->Release();
    EXPECT_EQ(WString(info.achName), u"Audio");
    // The file has one audio stream, so index 1 finds no pin.
    EXPECT_EQ(media::FindUpstreamSplitterPin(decoderOut.Get(), MEDIATYPE_Audio, 1, &audioPin), E_FAIL);

    // The decoder's output type as blocks: the RGB video type fits 1600 bytes but not 100.
    ComPtr<IBaseFilter> decoder = graphpins::OwnerOf(decoderOut.Get());
    std::vector<std::uint8_t> big(media::kVideoBlockSize, 0xEE), small(100, 0xEE);
    EXPECT_EQ(media::CopyOutputMediaType(decoder.Get(), big), 1);
    ByteReader r(big);
    EXPECT_EQ(ReadMediaTypeImage(r).majortype, MEDIATYPE_Video);
    // A buffer too small for the media type makes the copy return 0 and clears the whole buffer.
    EXPECT_EQ(media::CopyOutputMediaType(decoder.Get(), small), 0);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(media::CopyOutputMediaType(nullptr, big), 0);

    // Removing the video branch leaves the audio renderer.
    control_->Stop();
    EXPECT_TRUE(media::RemoveVideoFilters(graph_.Get()));
    EXPECT_EQ(media::FindVideoRendererFilter(graph_.Get(), &videoRenderer), E_FAIL);
    EXPECT_EQ(media::FindAudioRendererFilter(graph_.Get(), &audioRenderer), S_OK);
}

TEST_F(GraphHelpersTest, MediaErrorsShowTheirTextOrTheCodeAndSuccessShowsNothing) {
    win::ScriptedMessageBoxes boxes;
    // S_OK and S_FALSE both count as success, so neither shows a box.
    media::ShowMediaError(S_OK);
    media::ShowMediaError(S_FALSE);
    EXPECT_EQ(boxes.Count(), 0u);
    media::ShowMediaError(VFW_E_CANNOT_RENDER);
    // A code without its own text is shown in hex after "Unknown Error: ", as the last check
    // expects.
    media::ShowMediaError(MakeHResult(0x80041234));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, media::MediaErrorText(VFW_E_CANNOT_RENDER));
    EXPECT_FALSE(shown[0].text.empty());
    // The error text is at most 160 characters.
    EXPECT_LE(shown[0].text.size(), 160u);
    EXPECT_EQ(shown[0].caption, u"Error!");
    EXPECT_EQ(shown[0].owner, HWND{0});
    EXPECT_EQ(shown[0].type, win::MB_OK | win::MB_ICONERROR);
    EXPECT_EQ(shown[1].text, u"Unknown Error: 0x80041234");
}

}  // namespace
