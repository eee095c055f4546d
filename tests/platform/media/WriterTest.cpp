// The AVI mux and the WAV writer through the file writer: FFmpeg reads the
// written files back, and they play again through our own filters.
#include "MediaGraphFixture.h"

#include "platform/dshow/GraphPins.h"
#include "platform/dshow/WriterInterfaces.h"
#include "platform/media/AvDecoder.h"
#include "platform/media/Splitter.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// EXPECT failures inside these helpers do not stop the test, so a helper can return a null pointer
// and a later ASSERT then ends the test.
class WriterTest : public MediaGraphFixture {
protected:
    ComPtr<IBaseFilter> AddByClsid(REFCLSID clsid, const char16_t* name) {
        ComPtr<IBaseFilter> f;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, f.ReleaseAndGetVoidAddress()), S_OK);
        EXPECT_TRUE(SUCCEEDED(graph_->AddFilter(f.Get(), name)));
        return f;
    }
    // Pins of the other direction are skipped without counting, because seen++ runs only after the
    // direction matches. For example, with pins In, Out0 and Out1 and index 1, Out0 compares 0 ==
    // 1 and fails, then Out1 matches. The result is null if there are fewer pins.
    static ComPtr<IPin> Pin(IBaseFilter* f, PIN_DIRECTION dir, int index) {
        auto pins = graphpins::PinsOf(f);
        int seen = 0;
        for (auto& p : pins)
            if (graphpins::DirectionOf(p.Get()) == dir && seen++ == index) return p;
        return nullptr;
    }
    ComPtr<IBaseFilter> AddSource(const std::string& path) {
        ComPtr<IBaseFilter> source;
        const WString file = FromUtf8(path);
        // AddSourceFilter chooses the source filter for the path, which has been converted to
        // UTF-16.
        EXPECT_EQ(graph_->AddSourceFilter(file.c_str(), u"Source", source.ReleaseAndGetAddressOf()), S_OK);
        return source;
    }
    ComPtr<IBaseFilter> AddFileWriter(const std::string& path) {
        ComPtr<IBaseFilter> writer = AddByClsid(CLSID_FileWriter, u"File Writer");
        const WString file = FromUtf8(path);
        // The file name is set as soon as the writer is added, before any connection or run.
        EXPECT_EQ(writer.As<IFileSinkFilter>()->SetFileName(file.c_str(), nullptr), S_OK);
        return writer;
    }
};

TEST_F(WriterTest, AviMuxWritesAFileFfmpegReadsBackWithBothStreams) {
    FixtureSpec spec;
    spec.container = "avi";
    spec.audio = AV_CODEC_ID_MP3;
    spec.video = AV_CODEC_ID_MSMPEG4V3;
    const std::string in = Fixture("in.avi", spec);
    const std::string out = tmp_.File("out.avi");

    ComPtr<IBaseFilter> source = AddSource(in);
    ComPtr<IBaseFilter> splitter = AddByClsid(CLSID_AvSplitter, u"Splitter");
    ComPtr<IBaseFilter> mux = AddByClsid(CLSID_AviDest, u"Mux");
    ComPtr<IBaseFilter> writer = AddFileWriter(out);
    // ConnectDirect with a null type joins the two pins without inserting any filter.
    ASSERT_EQ(graph_->ConnectDirect(Pin(source.Get(), PINDIR_OUTPUT, 0).Get(), Pin(splitter.Get(), PINDIR_INPUT, 0).Get(), nullptr), S_OK);
    ASSERT_EQ(graph_->ConnectDirect(Pin(mux.Get(), PINDIR_OUTPUT, 0).Get(), Pin(writer.Get(), PINDIR_INPUT, 0).Get(), nullptr), S_OK);
    // The splitter's video and audio pins to the mux inputs 0 and 1 (a free input appears each time).
    ASSERT_EQ(graph_->Connect(Pin(splitter.Get(), PINDIR_OUTPUT, 0).Get(), Pin(mux.Get(), PINDIR_INPUT, 0).Get()), S_OK);
    // Unlike ConnectDirect, Connect may place intermediate filters between the pins.
    ASSERT_EQ(graph_->Connect(Pin(splitter.Get(), PINDIR_OUTPUT, 1).Get(), Pin(mux.Get(), PINDIR_INPUT, 1).Get()), S_OK);
    // After two connections, a third free input must exist.
    ASSERT_TRUE(Pin(mux.Get(), PINDIR_INPUT, 2));
    auto config = mux.As<IConfigAviMux>();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->SetOutputCompatibilityIndex(TRUE), S_OK);
    // Stream 1 is the audio input, because the splitter's second output was connected to mux input
    // 1.
    EXPECT_EQ(config->SetMasterStream(1), S_OK);
    auto interleave = mux.As<IConfigInterleaving>();
    ASSERT_TRUE(interleave);
    EXPECT_EQ(interleave->put_Mode(INTERLEAVE_FULL), S_OK);
    // UNITS is one second in 100 ns units, used here as both the interleave span and the preroll.
    REFERENCE_TIME second = UNITS;
    EXPECT_EQ(interleave->put_Interleaving(&second, &second), S_OK);
    DWORD caps = 0;
    EXPECT_EQ(seeking_->GetCapabilities(&caps), S_OK);  // seeking passes through writer and mux
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    ReleaseGraph();

    AVFormatContext* fmt = nullptr;
    ASSERT_EQ(avformat_open_input(&fmt, out.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    ASSERT_EQ(fmt->nb_streams, 2u);
    // Stream order follows the mux inputs, so stream 0 is video and stream 1 is audio.
    EXPECT_EQ(fmt->streams[0]->codecpar->codec_id, AV_CODEC_ID_MSMPEG4V3);
    EXPECT_EQ(fmt->streams[1]->codecpar->codec_id, AV_CODEC_ID_MP3);
    // The duration is in AV_TIME_BASE units, so this divides to seconds and expects about 4.
    EXPECT_NEAR(double(fmt->duration) / AV_TIME_BASE, 4.0, 0.1);
    avformat_close_input(&fmt);

    // And it plays again: the tone and the frames.
    NewGraph();
    ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(out)));
    ASSERT_NE(pcm_, nullptr);
    ASSERT_NE(rgb_, nullptr);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);
    EXPECT_NEAR(pcm_->Seconds(), 4.0, 0.1);
    // 100 frames in 4 s means 25 frames per second, with a tolerance of 2 frames.
    EXPECT_NEAR(rgb_->Frames(), 100, 2);
}

TEST_F(WriterTest, WavWriterWritesTheDecodedToneAsRiffWave) {
    FixtureSpec spec;
    spec.container = "mp3";
    spec.audio = AV_CODEC_ID_MP3;
    spec.seconds = 2.0;
    const std::string in = Fixture("in.mp3", spec);
    const std::string out = tmp_.File("out.wav");
    ComPtr<IBaseFilter> source = AddSource(in);
    ComPtr<IBaseFilter> decoder = AddByClsid(CLSID_AvAudioDecoder, u"Decoder");
    ComPtr<IBaseFilter> wav = AddByClsid(CLSID_WavDest, u"Parser");
    ComPtr<IBaseFilter> writer = AddFileWriter(out);
    ASSERT_EQ(graph_->Connect(Pin(source.Get(), PINDIR_OUTPUT, 0).Get(), Pin(decoder.Get(), PINDIR_INPUT, 0).Get()), S_OK);
    ASSERT_EQ(graph_->Connect(Pin(decoder.Get(), PINDIR_OUTPUT, 0).Get(), Pin(wav.Get(), PINDIR_INPUT, 0).Get()), S_OK);
    ASSERT_EQ(graph_->Connect(Pin(wav.Get(), PINDIR_OUTPUT, 0).Get(), Pin(writer.Get(), PINDIR_INPUT, 0).Get()), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    ReleaseGraph();

    const std::string bytes = ReadFile(out);
    // 44 bytes is the size of a canonical RIFF WAVE header.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    // This reads a little-endian 32-bit field at the given offset.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    // The RIFF size counts everything after the tag and the size field, which is the file size
    // minus 8.
    EXPECT_EQ(u32(4), bytes.size() - 8);
    // This is the low byte of the format tag. The channel count sits at offset 22 and the rate at
    // offset 24.
    EXPECT_EQ(bytes[20], 1);             // PCM
    EXPECT_EQ(u32(24), 44100u);          // rate
    EXPECT_EQ(bytes[22], 2);             // channels
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    // 176400 = 44100 Hz × 2 channels × 2 bytes, so the data chunk size divided by it gives
    // seconds.
    EXPECT_NEAR(double(u32(data + 4)) / 176400.0, 2.0, 0.05);

    NewGraph();
    ASSERT_TRUE(SUCCEEDED(RenderWithCatchers(out)));
    ASSERT_NE(pcm_, nullptr);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_NEAR(pcm_->Frequency(), 440.0, 4.4);
}

}  // namespace
