// Test doubles a media window needs around it: the controller's values
// (plain fields; the two the position timer reads are atomics) and a skin
// whose waveform area is a black strip.
#pragma once
#include <QImage>
#include <QRect>
#include <atomic>

#include "media/waveform/widget/IWaveSkin.h"
#include "media/window/IMediaHost.h"

class TestMediaHost : public IMediaHost {
public:
    int LessonMode() const override { return mode; }
    int ClassState() const override { return classState; }
    double DefaultRate() const override { return 1.0; }
    bool PositionTimerOff() const override { return timerOff; }
    bool ShowVideo() const override { return showVideo; }
    bool AudioOnlyMaterial() const override { return audioOnly; }
    void SetLiveRecording(bool on) override { liveRecording = on; }
    void StopKeyboardHook() override { ++hookStops; }
    bool ContinuePlay() const override { return continuePlay.load(); }
    const CMediaWnd* MasterWindow() const override { return master.load(); }

    int mode = 100;        // no lesson
    int classState = 100;  // after class
    bool timerOff = false;
    bool showVideo = true;
    bool audioOnly = false;
    bool liveRecording = false;
    int hookStops = 0;
    std::atomic<bool> continuePlay{false};
    std::atomic<const CMediaWnd*> master{nullptr};
};

class PlainWaveSkin : public IWaveSkin {
public:
    bool WaveArea(const QString&, QRect& rect, QImage& background) override {
        rect = QRect(10, 420, 400, 60);
        background = QImage(rect.size(), QImage::Format_RGB32);
        background.fill(Qt::black);
        return true;
    }
    WaveColors Colors() const override { return {}; }
    int SeekingBarMax() const override { return 1000; }
    void SetSeekingBarPos(int) override {}
};
