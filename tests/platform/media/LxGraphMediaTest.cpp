// The graph runner's media statements, run as a program: renderfile plays a
// generated file through ALSA's file device and exits 0 after EC_COMPLETE;
// source, filter, writer and connect convert a file; a device by category;
// the kinds nobody plays fail with their reason; -l lists the statements.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "MediaFixtures.h"
#include "support/AlsaFileDevice.h"
#include "support/TempDir.h"

namespace {

// exitCode stays -1 when the pipe cannot be opened or the child does not exit normally.
struct Result {
    int exitCode;
    std::string out;
};

// The program comes from LX_BUILD_DIR, or from the current directory when that is unset. "2>&1"
// merges stderr into the pipe, so out collects both streams in 256-byte pieces.
Result RunLxGraph(const std::string& args) {
    const char* build = std::getenv("LX_BUILD_DIR");
    const std::string command = std::string(build ? build : ".") + "/bin/lxgraph -t 60000 " + args + " 2>&1";
    Result r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 256> buf;
    while (fgets(buf.data(), buf.size(), pipe)) r.out += buf.data();
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Single quotes make the shell pass a whole script, with its semicolons and double quotes, as one
// argument.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

class LxGraphMediaTest : public ::testing::Test {
protected:
    // Each test points the child, through the inherited environment, at a registry of its own in
    // the temporary folder.
    void SetUp() override { setenv("LX_COM_REGISTRY", tmp_.File("registry").c_str(), 1); }
    TempDir tmp_;
};

TEST_F(LxGraphMediaTest, RenderfilePlaysThroughAlsaAndExitsAfterCompletion) {
    FixtureSpec spec;
    spec.container = "mp3";
    spec.audio = AV_CODEC_ID_MP3;
    spec.seconds = 1.0;
    const std::string path = tmp_.File("tone.mp3");
    std::string error;
    ASSERT_TRUE(WriteMediaFixture(path, spec, &error)) << error;
    AlsaFileDevice alsa(tmp_.Path().string());  // the child inherits ALSA_CONFIG_PATH
    const Result r = RunLxGraph(Quoted("renderfile \"" + path + "\""));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("EC_COMPLETE"), std::string::npos) << r.out;
    const auto played = alsa.Played();
    // Each stereo 16-bit frame is 4 bytes, so 44100 * 4 bytes make one second of played sound.
    EXPECT_NEAR(double(played.size()) / (44100 * 4), 1.0, 0.06);
    EXPECT_NEAR(MeasureFrequencyS16(played, 44100, 2), 440.0, 4.4);
}

TEST_F(LxGraphMediaTest, SourceFilterWriterAndDeviceStatementsConvertAFile) {
    FixtureSpec spec;
    spec.seconds = 1.0;
    const std::string in = tmp_.File("in.wav"), out = tmp_.File("out.avi");
    std::string error;
    ASSERT_TRUE(WriteMediaFixture(in, spec, &error)) << error;
    // The WAV source feeds an audio compressor found by category and name, then the AVI muxer,
    // then the file writer.
    const std::string script = "source src \"" + in + "\"; device mp3 audio-compressor \"MPEG Layer-3\"; filter mux \"AVI Mux\"; " +
                               "writer out \"" + out + "\"; connect src mp3; connect mp3 mux; connect mux out";
    const Result r = RunLxGraph(Quoted(script));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string bytes = ReadFile(out);
    // An AVI file starts with "RIFF", a 4-byte size and then "AVI ", hence the two substrings at
    // offsets 0 and 8.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "AVI ");
}

TEST_F(LxGraphMediaTest, UnplayableKindsUnknownDevicesAndTheList) {
    const std::string midi = WriteFile(tmp_.File("song.mid"), "MThd");
    Result r = RunLxGraph(Quoted("renderfile \"" + midi + "\""));
    // A refused kind, an unknown device or an unknown category each make the runner exit with 2
    // and print its reason.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("MIDI files are not played"), std::string::npos) << r.out;
    r = RunLxGraph(Quoted("source s \"" + tmp_.File("list.m3u") + "\""));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("play lists are not played"), std::string::npos) << r.out;
    r = RunLxGraph(Quoted("device c video-compressor \"No Such Codec\""));
    EXPECT_EQ(r.exitCode, 2);
    // For an unknown name the runner lists the compressors there are in the category.
    EXPECT_NE(r.out.find("Microsoft MPEG-4 Video Codec V3"), std::string::npos) << r.out;  // what there is
    r = RunLxGraph(Quoted("device c nowhere x"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("unknown category"), std::string::npos) << r.out;
    r = RunLxGraph("-l");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* s : {"renderfile PATH", "source ALIAS PATH", "render ALIAS", "writer ALIAS PATH", "device ALIAS CATEGORY NAME"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s;
}

}  // namespace
