// The graph runner, run as a program: a test tone into the null renderer
// completes and prints EC_COMPLETE; errors in the description are reported.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "support/TempDir.h"

namespace {

// exitCode stays -1 when the pipe cannot be opened or the child does not exit normally; out holds
// stdout and stderr together.
struct Result {
    int exitCode;
    std::string out;
};

// Uses LX_BUILD_DIR, or the current directory when it is unset, to find the runner; args go into
// the shell command unquoted, so callers wrap the description in single quotes themselves.
Result RunLxGraph(const std::string& args) {
    const char* build = std::getenv("LX_BUILD_DIR");
    std::string exe = std::string(build ? build : ".") + "/bin/lxgraph";
    // Sends stderr into the pipe so error messages reach out.
    std::string command = exe + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    Result r{-1, {}};
    if (!pipe) return r;
    std::array<char, 256> buf;
    while (fgets(buf.data(), buf.size(), pipe)) r.out += buf.data();
    int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class LxGraphTest : public ::testing::Test {
protected:
    // Overwrites LX_COM_REGISTRY with a file in this test's temporary directory; the popen child
    // inherits it.
    void SetUp() override { setenv("LX_COM_REGISTRY", tmp_.File("registry").c_str(), 1); }
    TempDir tmp_;
};

TEST_F(LxGraphTest, TestToneIntoNullRendererCompletes) {
    // Statements are separated by semicolons; the output filter is named by class id instead of by
    // name.
    Result r = RunLxGraph(
        "'filter src \"Test Tone Source\"; set src tone 8000 1 16 440; set src duration 200; "
        "filter out {C1F400A4-3F08-11D3-9F0B-006008039E37}; connect src out'");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("EC_COMPLETE"), std::string::npos) << r.out;
}

TEST_F(LxGraphTest, DescriptionFromAFileWithPinNamesAndRender) {
    // The file form allows comment lines, two statements on one line and pin names after a dot.
    std::string file = WriteFile(tmp_.File("graph.txt"),
                                 "# pattern through a tee\n"
                                 "filter src \"test pattern source\"\n"
                                 "set src pattern 32 24 24 50\n"
                                 "set src duration 100\n"
                                 "filter tee \"Infinite Pin Tee Filter\"\n"
                                 "filter a \"Null Renderer\"; filter b \"Null Renderer\"\n"
                                 "connect src.Output tee.Input\n"
                                 "connect tee a\n"
                                 "connect tee b\n");
    Result r = RunLxGraph("-f " + file);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("EC_COMPLETE"), std::string::npos) << r.out;
}

TEST_F(LxGraphTest, BuildErrorsExitWithTwo) {
    // Every description here is malformed or cannot be built, and each must end with exit code 2.
    const char* cases[] = {
        "'filter src Nowhere'",
        "'filter src \"Test Tone Source\"; set src volume 3'",
        "'filter src \"Test Tone Source\"; render src'",  // nothing registered renders PCM here
        "'connect a b'",
        "'filter src \"Test Tone Source",
    };
    for (const char* c : cases) {
        Result r = RunLxGraph(c);
        EXPECT_EQ(r.exitCode, 2) << c << "\n" << r.out;
    }
}

}  // namespace
