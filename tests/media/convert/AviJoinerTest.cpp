// Joining AVI pieces by packet copy: lengths add up, streams end together,
// pieces that cannot be read are left out, and a failure leaves the
// destination and the pieces as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media/convert/CAviJoiner.h"
#include "support/DecodedMedia.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Each test writes its pieces into its own temporary folder. Piece writes a generated AVI there
// and returns its path, and Spec turns video on with a 440 Hz tone unless told otherwise.
class AviJoinerTest : public ::testing::Test {
protected:
    std::string Piece(const std::string& name, fixtures::AviSpec spec) {
        const std::string path = dir.File(name);
        fixtures::WriteTestAvi(path, spec);
        return path;
    }
    static fixtures::AviSpec Spec(double seconds, bool video = true, double hz = 440.0) {
        fixtures::AviSpec s;
        s.seconds = seconds;
        s.video = video;
        s.toneHz = hz;
        return s;
    }
    // Gives the length of the first video stream, or -1 when there is none, so a missing video
    // stream fails the closeness checks instead of passing them.
    static double VideoSeconds(const fixtures::DecodedMedia& m) {
        for (const auto& s : m.streams)
            if (s.type == "video") return s.seconds;
        return -1;
    }
    TempDir dir;
};

// 1.0 + 0.6 + 0.8 s of sound join to 2.4 s, checked to 1 %. The middle piece has no video, yet the
// result still holds one video stream.
TEST_F(AviJoinerTest, PiecesWithAndWithoutVideoJoinToTheSumOfTheirLengths) {
    const std::vector<WString> pieces = {FromUtf8(Piece("1.avi", Spec(1.0))), FromUtf8(Piece("2.avi", Spec(0.6, false))),
                                         FromUtf8(Piece("3.avi", Spec(0.8, true, 880.0)))};
    CAviJoiner joiner;
    int pumps = 0;
    // The pump callback is counted so that the test can require the join to have called it at
    // least once.
    joiner.SetPump([&] { ++pumps; });
    const std::string out = dir.File("joined.avi");
    ASSERT_TRUE(joiner.JoinFiles(pieces, FromUtf8(out)));
    EXPECT_TRUE(joiner.Skipped().empty());
    EXPECT_GT(pumps, 0);

    const fixtures::DecodedMedia m = fixtures::DecodeMedia(out);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.container, "avi");
    EXPECT_EQ(m.CountOf("video"), 1);
    EXPECT_EQ(m.CountOf("audio"), 1);
    EXPECT_NEAR(m.AudioSeconds(), 2.4, 2.4 * 0.01);
    // Video and audio end within two frames of each other (10 frames/s).
    EXPECT_NEAR(VideoSeconds(m), m.AudioSeconds(), 0.2);
    // In order: the last piece's tone is at the end.
    fixtures::DecodedMedia tail = m;
    // The third piece starts at 1.0 + 0.6 = 1.6 s. Dropping the first 1.7 s of interleaved samples
    // (seconds × rate × channels) therefore leaves only its 880 Hz tone.
    tail.samples.erase(tail.samples.begin(), tail.samples.begin() + std::ptrdiff_t(1.7 * m.sampleRate) * m.channels);
    EXPECT_NEAR(fixtures::ToneFrequency(tail, 0, 0.0), 880.0, 9.0);
    // Joining reads the pieces without removing them.
    for (const WString& p : pieces) EXPECT_TRUE(fs::exists(ToUtf8(p)));
}

TEST_F(AviJoinerTest, TheLongerStreamIsTrimmedToTheShorter) {
    struct Case {
        double video, audio;
    } cases[] = {{1.0, 0.7}, {0.6, 1.0}};
    for (const Case& c : cases) {
        fixtures::AviSpec s = Spec(c.video);
        s.audioSeconds = c.audio;
        const std::vector<WString> pieces = {FromUtf8(Piece("a.avi", s)), FromUtf8(Piece("b.avi", Spec(0.5)))};
        const std::string out = dir.File("trimmed.avi");
        ASSERT_TRUE(CAviJoiner().JoinFiles(pieces, FromUtf8(out)));
        const fixtures::DecodedMedia m = fixtures::DecodeMedia(out);
        // The first piece adds only its shorter stream's length and the second piece is 0.5 s
        // long, which gives 0.7 + 0.5 = 1.2 s and then 0.6 + 0.5 = 1.1 s. Video is allowed about
        // two frames at 10 frames/s.
        const double shorter = std::min(c.video, c.audio) + 0.5;
        EXPECT_NEAR(m.AudioSeconds(), shorter, 0.11) << c.video << "/" << c.audio;
        EXPECT_NEAR(VideoSeconds(m), shorter, 0.21) << c.video << "/" << c.audio;
    }
}

TEST_F(AviJoinerTest, AMissingOrUnreadablePieceIsLeftOut) {
    // Starts with the RIFF signature but holds no AVI, so it must be skipped rather than end the
    // join.
    std::ofstream(dir.File("broken.avi")) << "RIFF nonsense";
    const std::vector<WString> pieces = {FromUtf8(Piece("1.avi", Spec(0.5))), FromUtf8(dir.File("missing.avi")),
                                         FromUtf8(dir.File("broken.avi")), FromUtf8(Piece("3.avi", Spec(0.5)))};
    CAviJoiner joiner;
    ASSERT_TRUE(joiner.JoinFiles(pieces, FromUtf8(dir.File("out.avi"))));
    // Skipped lists the left-out pieces in input order, and the two readable 0.5 s pieces give 1.0
    // s.
    EXPECT_EQ(joiner.Skipped(), (std::vector<WString>{pieces[1], pieces[2]}));
    EXPECT_NEAR(fixtures::DecodeMedia(dir.File("out.avi")).AudioSeconds(), 1.0, 0.02);
}

TEST_F(AviJoinerTest, NothingIsTouchedWhenTheJoinCannotBeMade) {
    const std::string a = Piece("1.avi", Spec(0.5));
    const std::string b = Piece("2.avi", Spec(0.5));
    const std::string existing = dir.File("existing.avi");
    std::ofstream(existing) << "keep me";
    const std::string readOnly = dir.File("readonly.avi");
    std::ofstream(readOnly) << "read only";
    // Read-only for everyone, so opening it for writing fails.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    struct Case {
        std::vector<std::string> inputs;
        std::string output;
    } cases[] = {
        {{a}, existing},                          // one piece only
        {{a, b}, ""},                             // no destination
        {{a, b}, readOnly},                       // read-only destination
        {{a, b}, dir.File("no/folder/out.avi")},  // destination cannot be created
        {{dir.File("x.avi"), dir.File("y.avi")}, existing},  // no piece readable
    };
    for (const Case& c : cases) {
        std::vector<WString> inputs;
        for (const auto& i : c.inputs) inputs.push_back(FromUtf8(i));
        EXPECT_FALSE(CAviJoiner().JoinFiles(inputs, FromUtf8(c.output))) << c.output;
    }
    EXPECT_EQ(ReadFile(existing), "keep me");
    EXPECT_EQ(ReadFile(readOnly), "read only");
    EXPECT_TRUE(fs::exists(a) && fs::exists(b));
    // Only the pieces, existing.avi and readonly.avi may remain. A temporary file, or the no
    // folder from the fourth case, would have another extension or none at all.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().extension(), ".avi") << entry.path();  // no temporary left behind
}

}  // namespace
