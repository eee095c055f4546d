// The waveform role of a media window: the play state shown on the
// waveform, marks, the envelope and its drawing. A tool that only reads or
// edits marks depends on this alone.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "station/protocol/CarriedBlocks.h"

class IWaveformView {
public:
    virtual ~IWaveformView() = default;

    virtual void GetPlayInfo(classroom::WavePlayStateBytes& state) = 0;
    virtual void SetWaveState(const classroom::WavePlayStateBytes& state) = 0;
    virtual std::vector<float> GetMarks() const = 0;
    virtual void SetMarks(std::span<const float> marks) = 0;
    virtual int GetMarkUpperBound() const = 0;
    virtual void SetCurrentMark(int item) = 0;
    // The envelope bytes (after the envelope block's header).
    virtual std::span<const std::uint8_t> EnvelopeBytes() const = 0;
    // Writes bytes at offset into the envelope; false (nothing written)
    // when they do not fit.
    virtual bool WriteEnvelope(std::uint32_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual void SetReceivedWaveData(bool on) = 0;  // m_bRecvdWaveData
    virtual void RedrawWave(int how) = 0;
    // Takes its rectangle and bitmaps from the skin anew (skin change).
    virtual void LoadWaveLayout() = 0;
};
