// What the waveform control takes from the skin: its area (where it sits in
// the parent and the picture behind it), the colours read at each draw and
// the skin's seeking bar. The media window adapts the skin engine to it.
#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

struct WaveColors {
    QColor waveform{0, 200, 0};         // envelope and centre line
    QColor markSeparator{255, 255, 0};  // mark lines
    QColor markNumber{255, 255, 255};   // segment numbers
    QColor caret{255, 0, 0};
    QColor muteTick{0, 128, 255};       // silence ticks
};

class IWaveSkin {
public:
    virtual ~IWaveSkin() = default;
    // The named area ("WaveShowMaster" or "WaveShowSlave"): the window
    // rectangle in the parent and the picture of its source rectangle
    // (the area's size). False when the skin has no such area.
    virtual bool WaveArea(const QString& name, QRect& windowRect, QImage& background) = 0;
    virtual WaveColors Colors() const = 0;
    // The skin control "SeekingBar": its maximum, and setting its position.
    virtual int SeekingBarMax() const = 0;
    virtual void SetSeekingBarPos(int pos) = 0;
};
