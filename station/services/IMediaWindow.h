// What the classroom controller needs of a media window (the master player,
// id 101, and the slave player, id 102): graphs built from cast requests,
// play ranges, the waveform's play state, marks and envelope. The media
// engine's window implements it; the controller holds null while there is
// none and then skips every player operation.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/Text.h"
#include "platform/base/WinTypes.h"
#include "station/lesson/CastRequest.h"
#include "station/lesson/LessonTypes.h"
#include "station/lesson/StepRecord.h"
#include "station/protocol/CarriedBlocks.h"
#include "station/protocol/RecordFormat.h"

class CSkin;
class CSkinWindow;
namespace win { class MessageTarget; }

// Play states of a media window.
constexpr int kPlayStateStopped = 0;
constexpr int kPlayStatePlaying = 3;

class IMediaWindow {
public:
    virtual ~IMediaWindow() = default;

    // ---- life
    // Creates the hidden window and the waveform control (window id 101 or 102).
    virtual void Init(Role role, int windowId, CSkinWindow* mainDialog, win::MessageTarget* owner, int classroom,
                      CSkin* skin) = 0;
    // Closes the media, frees the buffers and destroys the window.
    virtual void Destroy() = 0;
    // Stops playing, releases the graph, clears the waveform, closes the WAV file.
    virtual void CloseMedia() = 0;

    // ---- fields the controller sets or reads
    virtual void SetAudioBuffers(int count, int pcmPreset, int bufferMs) = 0;  // cntAudioBuffer, nAudioFormat, msAudioBuffer
    virtual void SetTrackPath(WStringView path) = 0;  // TeacherTrack.wav / StudentTrack.wav
    virtual int PlayState() const = 0;                // kPlayStatePlaying while playing
    virtual bool HasVideoWindow() const = 0;
    virtual bool IsFullScreen() const = 0;
    virtual bool IsOpen() const = 0;                  // media is loaded
    virtual void SetGraphBuilt(bool built) = 0;
    virtual void SetPostStop(bool on) = 0;            // the slave's post-stop flag
    virtual void SetReceivedWaveData(bool on) = 0;    // m_bRecvdWaveData
    virtual void SetCaption(WStringView caption) = 0;

    // ---- graphs
    virtual void BuildCastGraph(const CastRequest& request) = 0;
    virtual void ProbeCastFormats(const CastRequest& request) = 0;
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

    // ---- waveform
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
    virtual void RedrawWave(int how) = 0;
    // Takes its rectangle and bitmaps from the skin anew (skin change).
    virtual void LoadWaveLayout() = 0;
};
