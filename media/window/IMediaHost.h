// What a media window reads from, and tells, the classroom controller that
// owns it: the lesson's mode and class state, the display and continuous-play
// flags, the live-recording flag and the master window the slave follows.
// The station implements it over its controller; tests implement it plainly.
#pragma once
#include <atomic>

#include "platform/base/WinTypes.h"

class CMediaWnd;

class IMediaHost {
public:
    static constexpr int kModeLive = 101;      // LessonMode: live teaching
    static constexpr int kStateInClass = 101;  // ClassState: in class

    virtual ~IMediaHost() = default;

    // ---- main thread
    virtual int LessonMode() const = 0;  // 100 none, 101 live, 102 material
    virtual int ClassState() const = 0;  // 100 after class, 101 in class, 102 paused
    virtual double DefaultRate() const = 0;
    virtual bool PositionTimerOff() const = 0;
    // The owner shows video in its main window (its m_bShowVideo).
    virtual bool ShowVideo() const = 0;
    // The opened material is an .mp3 or .wav file (g_bAudioOnlyMaterial).
    virtual bool AudioOnlyMaterial() const = 0;
    // A capture graph grabs the teacher's voice (g_bLiveRecording).
    virtual void SetLiveRecording(bool on) = 0;
    // Ends the keyboard hook of a full-screen student (outside library).
    virtual void StopKeyboardHook() = 0;

    // ---- any thread (the position timer reads them)
    // Continuous play: the recording walks on past the stop position.
    virtual bool ContinuePlay() const = 0;
    // The master window a slave keeps its recording in step with (null for
    // the master itself or when there is none).
    virtual const CMediaWnd* MasterWindow() const = 0;
};
