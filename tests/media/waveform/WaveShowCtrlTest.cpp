// The waveform control on a synthetic envelope: pixels of the envelope,
// marks, caret, selection and silence ticks; the mouse rules (clicks, mark
// drags held 500 ms from their neighbours, selection, double click, the
// slave ignoring the mouse); the zoom table; mark editing; the play state
// with refused records; the position timer's thread feeding the live
// envelope; and a screenshot of a loaded envelope in the build's artifacts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "media/waveform/widget/CWaveShowCtrl.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/com/PluginEntry.h"
#include "platform/dshow/PlatformFilters.h"
#include "platform/media/MediaPlatform.h"
#include "station/protocol/WindowMessages.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"
#include "tests/platform/com/ScopedRegistry.h"

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWave = qRgb(0, 200, 0);
const QRgb kMark = qRgb(255, 255, 0);
const QRgb kCaret = qRgb(255, 0, 0);
const QRgb kTick = qRgb(0, 128, 255);

class FakeSkin : public IWaveSkin {
public:
    bool WaveArea(const QString& name, QRect& rect, QImage& background) override {
        asked = name;
        rect = QRect(10, 20, 200, 60);
        background = QImage(200, 60, QImage::Format_RGB32);
        background.fill(kBlack);
        return true;
    }
    WaveColors Colors() const override { return {}; }
    int SeekingBarMax() const override { return 1000; }
    void SetSeekingBarPos(int pos) override { seekPos = pos; }
    QString asked;
    int seekPos = -1;
};

class FakeOwner : public IWaveOwner {
public:
    void PostWaveMessage(unsigned message) override { messages.push_back(message); }
    void OnStop() override { ++stops; }
    bool SyncTextPreview() const override { return true; }
    bool QuestionDisplay() const override { return true; }
    int SyncTextDelaySeconds() const override { return 10; }
    std::vector<LessonItem> LessonItems(int kind) const override { return kind == 102 ? syncItems : questions; }
    void SendLessonItem(int kind, int index) override { sent.push_back(kind * 100 + index); }
    void SendClearLine(int kind) override { sent.push_back(kind * 100); }
    void SetTextField(int id, const QString& text) override { fields[id] = text; }
    void SetNoticeText(const QString&, const QString& text) override { notices.push_back(text); }
    void ShowMessage(const QString& text) override { boxes.push_back(text); }

    std::vector<unsigned> messages;
    int stops = 0;
    std::vector<LessonItem> syncItems, questions;
    std::vector<int> sent;
    std::map<int, QString> fields;
    std::vector<QString> notices, boxes;
};

class WaveShowCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini_ = dir_.File("dll.ini");
        WriteFile(ini_, "[Setting]\nTempDir=" + dir_.File("temp") + "\n");
        ctrl_ = std::make_unique<CWaveShowCtrl>(ini_);
        ctrl_->Init(0, CWaveShowCtrl::kRoleMaster, nullptr, &owner_, 1, &skin_);
    }
    // An envelope of n bytes: level for the first `loud` bytes, 0 after.
    void Envelope(int n, int loud, std::uint8_t level) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n), 0);
        std::fill_n(bytes.begin(), loud, level);
        ASSERT_TRUE(ctrl_->WriteEnvelope(0, bytes));
        ctrl_->SetDataLength(n);
        ctrl_->ResetMarks();
    }
    QRgb Px(int x, int y) const { return ctrl_->Frame().pixel(x, y) & 0xFFFFFF | 0xFF000000; }
    void Mouse(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(x, 30), QPointF(x, 30), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(ctrl_.get(), &e);
    }
    void Press(int x) { Mouse(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton); }
    void Drag(int x) { Mouse(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton); }
    void Release(int x) { Mouse(QEvent::MouseButtonRelease, x, Qt::LeftButton, Qt::NoButton); }

    TempDir dir_;
    std::string ini_;
    FakeSkin skin_;
    FakeOwner owner_;
    std::unique_ptr<CWaveShowCtrl> ctrl_;
};

TEST_F(WaveShowCtrlTest, EnvelopeMarksCaretSelectionAndTicksArePaintedWhereTheyBelong) {
    EXPECT_EQ(skin_.asked, "WaveShowMaster");
    EXPECT_EQ(ctrl_->geometry(), QRect(10, 20, 200, 60));
    // 20 s; spp 3 = 30 ms per pixel: the first 100 columns at 128, then silence.
    Envelope(2000, 300, 128);
    EXPECT_EQ(ctrl_->Marks(), (std::vector<float>{0, 20000}));
    // Column of 128: half (30) x 128/256 = 15 either side of the centre line.
    EXPECT_EQ(Px(10, 15), kWave);
    EXPECT_EQ(Px(10, 45), kWave);
    EXPECT_EQ(Px(10, 14), kBlack);
    EXPECT_EQ(Px(150, 20), kBlack);
    EXPECT_EQ(Px(150, 30), kWave);  // centre line

    ctrl_->InsertMark(1500);
    ctrl_->InsertMark(4500);
    ctrl_->InsertMark(1800);   // 300 ms from a mark: ignored
    ctrl_->InsertMark(25000);  // past the last mark: nothing
    EXPECT_EQ(ctrl_->Marks(), (std::vector<float>{0, 1500, 4500, 20000}));
    EXPECT_EQ(Px(50, 5), kMark);
    EXPECT_EQ(Px(150, 5), kMark);
    EXPECT_EQ(Px(49, 5), kBlack);

    ctrl_->SetCursor(3000);
    EXPECT_EQ(ctrl_->CaretPixel(), 100);
    EXPECT_EQ(Px(100, 5), kCaret);
    EXPECT_EQ(ctrl_->FindMarkAtCursor(), 2);
    EXPECT_EQ(skin_.seekPos, 150);  // 1000 x 3000 / 20000

    // Select 3600 .. 4200 ms with the mouse: columns 120 .. 139 inverted.
    Press(120);
    Drag(140);
    Release(140);
    float lo = 0, hi = 0;
    ctrl_->GetSelection(lo, hi);
    EXPECT_EQ(lo, 3600);
    EXPECT_EQ(hi, 4200);
    EXPECT_EQ(Px(130, 5), qRgb(255, 255, 255));
    EXPECT_EQ(Px(130, 30), qRgb(255, 55, 255));   // centre line inverted
    EXPECT_EQ(Px(120, 5), qRgb(0, 255, 255));     // the caret, inverted
    EXPECT_EQ(Px(140, 5), kBlack);

    // Silence ticks: the master draws them 5 pixels high at the bottom.
    ctrl_->DetectMutePoints();
    ASSERT_EQ(ctrl_->MutePoints().size(), 2u);  // silence runs to the end: no point
    Envelope(2000, 300, 128);
    std::vector<std::uint8_t> tail(100, 128);
    ASSERT_TRUE(ctrl_->WriteEnvelope(600, tail));
    ctrl_->DetectMutePoints();
    ASSERT_EQ(ctrl_->MutePoints(), (std::vector<float>{0, 5800, 20000}));
    const int tick = 5800 / 30;
    EXPECT_EQ(Px(tick, 56), kTick);
    EXPECT_EQ(Px(tick + 2, 58), kTick);  // five pixels wide
    EXPECT_EQ(Px(tick, 50), kBlack);     // five pixels high
}

TEST_F(WaveShowCtrlTest, ViewStartBeyondTheEnvelopeOrAfterClearDrawsNothing) {
    Envelope(1000, 1000, 200);
    const QImage before = ctrl_->Frame();
    ctrl_->SetViewStart(15000);  // envelope ends at 10 s
    EXPECT_EQ(ctrl_->Frame(), before);
    EXPECT_EQ(ctrl_->GetViewStart(), 0);
    ctrl_->Clear();
    EXPECT_EQ(ctrl_->GetViewStart(), -1);
    EXPECT_EQ(ctrl_->Frame().pixel(10, 5) | 0xFF000000, kBlack);
    ctrl_->Redraw();
    EXPECT_EQ(ctrl_->Frame().pixel(10, 30) | 0xFF000000, kBlack);
    EXPECT_EQ(ctrl_->Marks(), (std::vector<float>{0}));
    EXPECT_EQ(ctrl_->SamplesPerPixel(), 3);
}

TEST_F(WaveShowCtrlTest, MouseRules) {
    // 15 s at spp 8 (the fitted value, 80 ms a pixel): the last mark at x = 187.
    Envelope(1500, 1500, 100);
    ctrl_->SetZoom(9);
    EXPECT_EQ(ctrl_->SamplesPerPixel(), 8);
    ctrl_->InsertMark(4000);  // x 50
    ctrl_->InsertMark(8000);  // x 100
    owner_.messages.clear();

    // Past the last mark: the caret goes to it, no message.
    Press(190);
    EXPECT_EQ(ctrl_->CaretPixel(), 187);
    EXPECT_EQ(ctrl_->GetCurrentMark(), 3);
    EXPECT_TRUE(owner_.messages.empty());
    // Within two pixels of the last mark: a click (the last mark never drags).
    Press(186);
    Release(186);
    EXPECT_EQ(ctrl_->GetCursor(), 14880);
    EXPECT_EQ(owner_.messages, std::vector<unsigned>{WM_WAVE_CLICK});

    // A drag on mark 1 is held 500 ms from both neighbours.
    owner_.messages.clear();
    Press(51);
    EXPECT_TRUE(owner_.messages.empty());
    EXPECT_EQ(ctrl_->GetHoverMark(), 1);
    Drag(99);
    EXPECT_EQ(ctrl_->Marks()[1], 7500);
    Drag(2);
    EXPECT_EQ(ctrl_->Marks()[1], 500);
    Drag(60);
    Release(60);
    EXPECT_EQ(ctrl_->Marks()[1], 4800);
    EXPECT_EQ(owner_.messages, std::vector<unsigned>(3, WM_WAVE_MARKMOVED));

    // A backwards drag selects; the release orders the ends.
    owner_.messages.clear();
    Press(130);
    Drag(120);
    Release(120);
    float lo = 0, hi = 0;
    ctrl_->GetSelection(lo, hi);
    EXPECT_EQ(lo, 9600);
    EXPECT_EQ(hi, 10400);
    EXPECT_EQ(ctrl_->CaretPixel(), 120);
    EXPECT_EQ(owner_.messages, (std::vector<unsigned>{WM_WAVE_CLICK, WM_WAVE_SELCHANGE}));

    Mouse(QEvent::MouseButtonDblClick, 40, Qt::LeftButton, Qt::LeftButton);
    ctrl_->GetSelection(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 15000);
    EXPECT_EQ(owner_.messages.back(), WM_WAVE_SELCHANGE);

    // The slave ignores the mouse and draws no silence ticks.
    CWaveShowCtrl slave(ini_);
    FakeOwner slaveOwner;
    FakeSkin slaveSkin;
    slave.Init(1, CWaveShowCtrl::kRoleSlave, nullptr, &slaveOwner, 1, &slaveSkin);
    EXPECT_EQ(slaveSkin.asked, "WaveShowSlave");
    std::vector<std::uint8_t> env(1500, 0);
    std::fill_n(env.begin(), 100, 100);
    std::fill_n(env.begin() + 400, 100, 100);
    slave.WriteEnvelope(0, env);
    slave.SetDataLength(1500);
    slave.ResetMarks();
    slave.DetectMutePoints();
    ASSERT_EQ(slave.MutePoints().size(), 3u);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 30), QPointF(50, 30), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&slave, &press);
    EXPECT_TRUE(slaveOwner.messages.empty());
    EXPECT_EQ(slave.CaretPixel(), 0);
    const int tick = static_cast<int>(slave.MutePoints()[1] / 30);
    EXPECT_EQ(slave.Frame().pixel(tick, 58) | 0xFF000000, kBlack);
    EXPECT_EQ(slaveSkin.seekPos, -1);
}

TEST_F(WaveShowCtrlTest, ZoomTable) {
    Envelope(6000, 6000, 50);  // 60 s; fit for 200 pixels: 30
    EXPECT_EQ(ctrl_->GetFitZoom(), 30);
    struct Step {
        const char* op;
        int spp;
    };
    const Step steps[] = {{"in", 2},      {"in", 1},       {"in", 1},      {"out", 2},     {"set100", 30},
                          {"toggle", 3},  {"toggle", 30},  {"toggle", 3},  {"out", 4},     {"set0", 1}};
    for (const Step& s : steps) {
        const std::string op = s.op;
        if (op == "in") ctrl_->ZoomIn();
        if (op == "out") ctrl_->ZoomOut();
        if (op == "toggle") ctrl_->ToggleZoomFit();
        if (op == "set100") ctrl_->SetZoom(100);
        if (op == "set0") ctrl_->SetZoom(0);
        EXPECT_EQ(ctrl_->SamplesPerPixel(), s.spp) << op;
    }
    // Zooming near the end keeps the view inside the media.
    ctrl_->SetZoom(3);
    ctrl_->SetViewStart(55000);
    ctrl_->SetZoom(3);
    EXPECT_EQ(ctrl_->GetViewStart(), 54000);
    ctrl_->SeekToRatio(0.5f);
    EXPECT_EQ(ctrl_->GetCursor(), 30000);
    EXPECT_EQ(ctrl_->GetViewStart(), 30000);
    EXPECT_EQ(ctrl_->CaretPixel(), 0);
}

TEST_F(WaveShowCtrlTest, MarkEditingAndIntervals) {
    Envelope(3000, 3000, 50);
    for (float t : {5000.f, 10000.f, 15000.f, 20000.f}) ctrl_->InsertMark(t);
    ctrl_->SetCurrentMark(5);
    ctrl_->DeleteMark(0);  // the first stays
    ctrl_->DeleteMark(5);  // the last stays
    ctrl_->DeleteMark(2);
    EXPECT_EQ(ctrl_->Marks(), (std::vector<float>{0, 5000, 15000, 20000, 30000}));
    EXPECT_EQ(ctrl_->GetCurrentMark(), 4);
    ctrl_->DeleteMarksInRange(30000, 10000);
    EXPECT_EQ(ctrl_->Marks(), (std::vector<float>{0, 5000, 30000}));
    EXPECT_EQ(ctrl_->GetCurrentMark(), 2);
    float a = 0, b = 0;
    ctrl_->GetMarkInterval(0, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 5000);
    ctrl_->GetMarkInterval(3, a, b);
    EXPECT_EQ(a + b, 0);
    ctrl_->GotoMark(2);
    EXPECT_EQ(ctrl_->GetCursor(), 5000);
    EXPECT_EQ(ctrl_->GetViewStart(), 5000);

    // Auto marks from mute points, none within 500 ms of a mark.
    std::vector<std::uint8_t> env(3000, 0);
    for (int start : {0, 400, 800, 1200}) std::fill_n(env.begin() + start, 50, 100);
    ctrl_->WriteEnvelope(0, env);
    ctrl_->DetectMutePoints();
    EXPECT_EQ(ctrl_->MutePoints(), (std::vector<float>{0, 3800, 7800, 11800, 30000}));
    ctrl_->InsertMark(7500);
    ctrl_->AddAutoMarks(0, 12000);
    EXPECT_EQ(ctrl_->Marks(), (std::vector<float>{0, 3800, 5000, 7500, 11800, 30000}));
    ctrl_->SetCursor(9000);
    EXPECT_EQ(ctrl_->GetBookmarkAtCursor(), 7800);

    // Stop at the next mark: the owner's stop runs once the caret reaches it.
    ctrl_->SetStopAtNextMark(true);
    ctrl_->Redraw();
    ctrl_->SetCursor(11000);
    EXPECT_EQ(owner_.stops, 0);
    ctrl_->SetCursor(11830);  // the caret falls on a pixel: 11,810 ms
    EXPECT_EQ(owner_.stops, 1);
    EXPECT_FALSE(ctrl_->StopAtNextMark());
}

TEST_F(WaveShowCtrlTest, LessonItemsShowAndSendTheirTextWhileTheCaretIsInTheirWindow) {
    Envelope(6000, 6000, 50);
    owner_.syncItems = {{2000, "first"}, {30000, "second"}};
    ctrl_->SetCursor(1000);
    EXPECT_TRUE(owner_.sent.empty());
    ctrl_->SetCursor(2500);
    EXPECT_EQ(owner_.fields[1077], "first");
    EXPECT_EQ(owner_.sent, std::vector<int>{10200});
    ctrl_->SetCursor(3000);  // same text: nothing sent again
    EXPECT_EQ(owner_.sent.size(), 1u);
    ctrl_->SetCursor(4000 + 10000);  // past the 10 s window
    EXPECT_EQ(owner_.fields[1077], "");
    EXPECT_EQ(owner_.sent.back(), 10300);
    EXPECT_EQ(Px(2000 / 30 - 2, 30), qRgb(0, 255, 0));  // the item's box
}

TEST_F(WaveShowCtrlTest, PlayStateRoundTripsAndOutOfRangeRecordsAreRefused) {
    Envelope(3000, 3000, 50);
    ctrl_->InsertMark(5000);
    ctrl_->SetZoom(5);
    ctrl_->SetCursor(6000);
    waveform::WavePlayState s;
    ctrl_->GetState(s);
    EXPECT_EQ(s.lastMark, 2);
    EXPECT_EQ(s.envelopeLength, 3000);
    EXPECT_EQ(s.lengthMs, 30000);
    EXPECT_EQ(s.samplesPerPixel, 5);
    EXPECT_EQ(s.caret, 6000);

    std::array<std::uint8_t, waveform::kWavePlayStateSize> bytes{};
    s.samplesPerPixel = 2;
    s.caret = 1000;
    s.viewStart = 0;
    s.currentMark = 1;
    s.WriteTo(bytes);
    ASSERT_TRUE(ctrl_->SetState(bytes));
    EXPECT_EQ(ctrl_->SamplesPerPixel(), 2);
    EXPECT_EQ(ctrl_->CaretPixel(), 50);
    EXPECT_EQ(ctrl_->GetCurrentMark(), 1);

    for (auto bad : {std::pair<std::size_t, std::uint8_t>{40, 0}, {44, 0}, {18, 0x20}}) {
        auto copy = bytes;
        copy[bad.first] = bad.second;
        if (bad.first != 18) copy[bad.first + 1] = copy[bad.first + 2] = copy[bad.first + 3] = 0;
        EXPECT_FALSE(ctrl_->SetState(copy)) << bad.first;
    }
    EXPECT_EQ(ctrl_->SamplesPerPixel(), 2);
    EXPECT_EQ(ctrl_->EnvelopeLength(), 3000);
}

TEST_F(WaveShowCtrlTest, TimerThreadFeedsTheLiveEnvelopeAndMovesTheCaret) {
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = 1;
    wfx.nChannels = 1;
    wfx.wBitsPerSample = 16;
    wfx.nSamplesPerSec = 8000;
    const std::string wav = dir_.File("rec.wav");
    WriteFile(wav, std::string(58, '\0'));
    ASSERT_TRUE(ctrl_->PrepareRecording(QString::fromStdString(wav), 0, wfx));
    EXPECT_EQ(ctrl_->Marks(), (std::vector<float>{0, 0}));

    // Five seconds of half-scale samples from another thread, 200 ms a block.
    std::thread timer([&] {
        std::vector<std::uint8_t> pcm(1600 * 2);
        for (std::size_t i = 0; i < pcm.size(); i += 2) pcm[i + 1] = 0x40;
        std::int64_t position = 0;
        for (int block = 0; block < 25; ++block) {
            ctrl_->AddSamples(wfx, pcm, position);
            ctrl_->SetPosition(position);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((ctrl_->Marks().back() < 4900 || ctrl_->GetCursor() < 4000) && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    timer.join();
    QApplication::processEvents();
    EXPECT_GE(ctrl_->EnvelopeLength(), 490);
    EXPECT_GE(ctrl_->Marks().back(), 4900);
    // (16384 x 256) >> 15 = 128, times CaptureWaveMultiple 2, held to 255.
    EXPECT_EQ(ctrl_->EnvelopeBytes()[100], 255);
    EXPECT_GE(ctrl_->GetCursor(), 4000);
}

TEST_F(WaveShowCtrlTest, ScreenshotOfALoadedEnvelope) {
    ScopedRegistry registry;
    dshow::RegisterPlatformClasses();
    media::RegisterMediaPlatform();
    const char* programDir = std::getenv("LX_PROGRAM_DIR");
    DynamicLibrary lib;
    ASSERT_TRUE(lib.Load(std::string(programDir ? programDir : ".") + "/Ondrilla.so")) << lib.Error();
    auto reg = lib.ResolveAs<PFN_DllRegisterServer>("DllRegisterServer");
    ASSERT_TRUE(reg && reg() == S_OK);

    // A lesson of 2 s of tone, 2.5 s of silence and 1.5 s of a softer tone.
    std::vector<std::uint8_t> pcm = fixtures::TonePcm(22050, 1, 16, 2.0, {330.0, 0.6});
    pcm.resize(pcm.size() + 22050 * 2 * 5 / 2, 0);
    const auto soft = fixtures::TonePcm(22050, 1, 16, 1.5, {500.0, 0.3});
    pcm.insert(pcm.end(), soft.begin(), soft.end());
    const std::string wav = dir_.File("lesson.wav");
    std::string image = "RIFF____WAVEfmt ";
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) image += static_cast<char>(v >> (8 * i)); };
    auto u16 = [&](std::uint16_t v) { image += static_cast<char>(v & 0xFF); image += static_cast<char>(v >> 8); };
    u32(16); u16(1); u16(1); u32(22050); u32(44100); u16(2); u16(16);
    image += "data";
    u32(static_cast<std::uint32_t>(pcm.size()));
    image.append(reinterpret_cast<const char*>(pcm.data()), pcm.size());
    const std::uint32_t riff = static_cast<std::uint32_t>(image.size() - 8);
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<char>(riff >> (8 * i));
    WriteFile(wav, image);

    waveform::EnvelopeSettings settings = ctrl_->Settings();
    settings.silentPoint = true;
    ctrl_->SetSettings(settings);
    // The window's events are dispatched while the envelope is made.
    bool dispatched = false;
    QTimer::singleShot(0, [&] { dispatched = true; });
    ASSERT_TRUE(ctrl_->LoadMedia(QString::fromStdString(wav), 6000, false));
    EXPECT_TRUE(dispatched);
    EXPECT_EQ(ctrl_->Offset(), 2650);
    EXPECT_EQ(ctrl_->SecondOffset(), -150);
    EXPECT_EQ(owner_.notices, std::vector<QString>{"Please wait for adjust audio waveform......"});
    ASSERT_EQ(ctrl_->MutePoints().size(), 3u);
    EXPECT_NEAR(ctrl_->MutePoints()[1], 4300, 100);  // 100 ms before the window that meets the soft tone
    ctrl_->AddAutoMarks(0, 6000);
    ctrl_->InsertMark(1000);
    ctrl_->SetCursor(1500);
    EXPECT_EQ(ctrl_->Marks().size(), 4u);
    EXPECT_EQ(Px(20, 2), kBlack);  // the loud part normalised to 150: reach 150/256 x 30 = 17
    EXPECT_EQ(Px(20, 14), kWave);
    EXPECT_EQ(Px(100, 20), kBlack);  // the silence: only the centre line
    EXPECT_EQ(Px(100, 30), kWave);

    const char* build = std::getenv("LX_BUILD_DIR");
    const QString folder = QString::fromUtf8(build ? build : ".") + "/artifacts";
    QDir().mkpath(folder);
    EXPECT_TRUE(ctrl_->Frame().scaled(800, 240).save(folder + "/waveform-control.png"));
}

}  // namespace
