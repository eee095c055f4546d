// The progress dialog offscreen: a job runs on its worker while the dialog's
// event loop keeps the bar moving, the dialog closes itself at the end, the
// Cancel button stops a long job promptly, and a missing compressor leaves
// the dialog open until the user closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "media/convert/dialog/CEncodeDlg.h"
#include "platform/base/Module.h"
#include "platform/media/MediaPlatform.h"
#include "platform/video/CaptureGraphBuilder.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "support/DecodedMedia.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

namespace {

class EncodeDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LX_COM_REGISTRY", dir.File("registry").c_str(), 1);
        OverrideProgramFolder(std::getenv("LX_PROGRAM_DIR"));
        media::RegisterMediaPlatform();
        video::RegisterCaptureGraphBuilder();
    }
    void TearDown() override { OverrideProgramFolder(""); }

    // Calls check every 20 ms while the dialog runs; a watchdog closes it
    // after 60 s so that a fault fails the test instead of hanging it.
    void WhileRunning(CEncodeDlg& dlg, std::function<void()> check) {
        auto* timer = new QTimer(&dlg);
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, &dlg, std::move(check));
        timer->start();
        QTimer::singleShot(60000, &dlg, [&dlg] {
            ADD_FAILURE() << "the dialog did not end";
            dlg.done(-1);
        });
    }

    TempDir dir;
    win::ScriptedMessageBoxes boxes;
};

TEST_F(EncodeDlgTest, RunsTheJobShowsProgressAndClosesItself) {
    const std::string in = fixtures::WriteToneWav(dir.File("in.wav"), 44100, 2, 16, 20.0);
    const std::string out = dir.File("out.wav");
    CEncodeDlg dlg;
    dlg.m_nJobType = 0;
    dlg.m_strAudioCompressor = u"PCM";
    dlg.m_nSamplesPerSec = 11025;
    dlg.m_strLabel = u"Saving the recording";
    dlg.m_strSource = FromUtf8(in);
    dlg.m_strDest = FromUtf8(out);
    bool sawVisible = false;
    WhileRunning(dlg, [&] { sawVisible = sawVisible || dlg.isVisible(); });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_TRUE(sawVisible);
    EXPECT_FALSE(dlg.JobRunning());
    EXPECT_EQ(dlg.windowTitle(), "Encoding...");
    EXPECT_EQ(dlg.m_pText->text(), "Saving the recording");
    EXPECT_EQ(dlg.m_Progress->value(), 100);
    EXPECT_FALSE(dlg.m_bCancel);
    EXPECT_FALSE(dlg.m_bFailed);
    const auto m = fixtures::DecodeMedia(out);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.sampleRate, 11025);
    EXPECT_NEAR(m.AudioSeconds(), 20.0, 0.2);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(EncodeDlgTest, CancelButtonStopsTheJobAndLeavesNoFile) {
    fixtures::AviSpec spec;
    spec.seconds = 60.0;
    spec.width = 320;
    spec.height = 240;
    const std::string in = dir.File("long.avi");
    fixtures::WriteTestAvi(in, spec);
    const std::string out = dir.File("out.avi");
    CEncodeDlg dlg;
    dlg.m_nJobType = 1;
    dlg.m_strAudioCompressor = u"MPEG Layer-3";
    dlg.m_strVideoCompressor = u"Microsoft MPEG-4 Video Codec V3";
    dlg.m_strSource = FromUtf8(in);
    dlg.m_strDest = FromUtf8(out);
    QElapsedTimer sinceCancel;
    WhileRunning(dlg, [&] {
        if (!sinceCancel.isValid() && dlg.JobRunning() && std::filesystem::exists(out)) {
            sinceCancel.start();
            dlg.m_pCancelButton->click();
        }
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    ASSERT_TRUE(sinceCancel.isValid()) << "the job ended before Cancel";
    std::printf("dialog closed %lld ms after Cancel\n", static_cast<long long>(sinceCancel.elapsed()));
    EXPECT_LT(sinceCancel.elapsed(), 20000);  // promptly (about 0.1 s); generous for a loaded machine
    EXPECT_TRUE(dlg.m_bCancel);
    EXPECT_FALSE(dlg.m_bFailed);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(EncodeDlgTest, MissingCompressorLeavesTheDialogOpenUntilClosed) {
    const std::string in = fixtures::WriteToneWav(dir.File("in.wav"), 22050, 1, 16, 1.0);
    CEncodeDlg dlg;
    dlg.m_nJobType = 0;
    dlg.m_strAudioCompressor = u"GSM 6.10";
    dlg.m_strSource = FromUtf8(in);
    dlg.m_strDest = FromUtf8(dir.File("out.wav"));
    int openAfterJob = 0;
    WhileRunning(dlg, [&] {
        if (boxes.Count() == 1 && !dlg.JobRunning() && dlg.isVisible() && ++openAfterJob == 10) dlg.reject();  // Esc
    });
    EXPECT_EQ(dlg.DoModal(), win::IDCANCEL);
    EXPECT_EQ(openAfterJob, 10);  // still open 200 ms after the job ended
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Texts()[0], u"Not found audio compressor!");
}

}  // namespace
