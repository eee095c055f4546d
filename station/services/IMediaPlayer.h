// The player role of a media window (the master player, id 101, and the
// slave player, id 102): media files, graphs built from cast requests, play
// ranges, volume, video and the recording track. The media engine's window
// implements it (with IWaveformView and IMediaWindowLife, see IMediaWindow);
// a tool that only plays depends on this alone.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "platform/base/Text.h"
#include "station/lesson/CastRequest.h"
#include "station/lesson/StepRecord.h"
#include "station/protocol/RecordFormat.h"

// Play states of a media window.
constexpr int kPlayStateStopped = 0;
constexpr int kPlayStatePlaying = 3;

class IMediaPlayer {
public:
    virtual ~IMediaPlayer() = default;

    // ---- media
    // Probes the file's audio and video streams and loads its waveform
    // envelope into the window's waveform view, drawn from position 0.
    // lengthMs: the file's duration in milliseconds; force: load anew even
    // when a cached envelope exists. False when the file cannot be opened.
    virtual bool OpenMediaFile(WStringView path, float lengthMs, bool force) = 0;
    // Stops playing, releases the graph, clears the waveform, closes the WAV file.
    virtual void CloseMedia() = 0;
    virtual bool IsOpen() const = 0;  // media is loaded

    // ---- fields the controller sets or reads
    virtual void SetAudioBuffers(int count, int pcmPreset, int bufferMs) = 0;  // cntAudioBuffer, nAudioFormat, msAudioBuffer
    virtual void SetTrackPath(WStringView path) = 0;  // TeacherTrack.wav / StudentTrack.wav
    virtual int PlayState() const = 0;                // kPlayStatePlaying while playing
    virtual bool HasVideoWindow() const = 0;
    virtual bool IsFullScreen() const = 0;
    virtual void SetGraphBuilt(bool built) = 0;
    virtual void SetPostStop(bool on) = 0;  // the slave's post-stop flag

    // ---- graphs
    // Both clear byte 6 (audio) and byte 7 (video) of the caller's request
    // for a stream they could not send: the step record the teacher sends on
    // then tells the students only of the streams that come.
    virtual void BuildCastGraph(CastRequest& request) = 0;
    // The senders' media types without sending (AudioTypeBlock, VideoTypeBlock).
    virtual void ProbeCastFormats(CastRequest& request) = 0;
    virtual const CastRequest& GetCastRequest() const = 0;  // the player's copy
    virtual void ClearCastRequest() = 0;
    // The player's audio (300 bytes) and video (1,600 bytes) media-type blocks.
    virtual std::array<std::uint8_t, kAudioTypeBlockSize> AudioTypeBlock() const = 0;
    virtual std::array<std::uint8_t, kVideoTypeBlockSize> VideoTypeBlock() const = 0;
    virtual void SetTypeBlocks(std::span<const std::uint8_t, kAudioTypeBlockSize> audio,
                               std::span<const std::uint8_t, kVideoTypeBlockSize> video) = 0;
    virtual void ReleaseGraph() = 0;
    virtual int CheckPlayEnd() = 0;  // 1 at the stop position
    virtual void PlayGraph(std::int64_t start, std::int64_t stop) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void StopPlay() = 0;
    virtual void SetReceiverActive(bool active) = 0;
    virtual void EnableAudioSend(bool enable) = 0;
    virtual void SetVolume(int attenuation) = 0;  // hundredths of a dB, 0 full, -10000 silent
    virtual void SetVideoRect(int left, int top, int width, int height) = 0;
    virtual void SetAudioFormat(int pcmPreset) = 0;
    virtual void ToggleFullScreen() = 0;
    // Creates the recording WAV file with the lead length of silence.
    virtual void StartRecordFile(WStringView path, float leadMs, const classroom::WaveFormatEx& format) = 0;
};
