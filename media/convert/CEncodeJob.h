// One conversion job as the controller asks for it: the fields it fills
// before the run and reads after, and the job itself, without any window.
// The dialog (CEncodeDlg) is this job with a progress window around it.
//
// Jobs: 0 audio file (WAV through m_strAudioCompressor, or MP3 through the
// encoder library when the codec is "MPEG Layer-3" and m_bUseLame), 1 AVI,
// 2 Windows Media audio (system profile 20), 3 Windows Media audio and video
// (system profile 10).
//
// Threads: RunJob runs on any one thread at a time (the dialog's worker);
// Cancel may be called from any thread while it runs and stops the job
// within about 100 ms. After the run m_bCancel tells a user cancel and
// m_bFailed a failure (its message box was shown); neither set means the
// destination file is complete. A cancelled or failed job leaves no
// destination file.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "media/convert/CAudioCompressorList.h"
#include "media/convert/CMp3Encoder.h"
#include "platform/base/Event.h"
#include "platform/base/Text.h"

class CEncodeJob {
public:
    enum class Outcome { Done, Failed, Cancelled, NoCompressor, NoJob };
    using ProgressFn = std::function<void(int percent)>;

    // Loads "mp3_enc.so" from the program folder; without it only the MP3
    // job fails ("Unable to get LAME interfaces").
    CEncodeJob();
    virtual ~CEncodeJob();
    CEncodeJob(const CEncodeJob&) = delete;
    CEncodeJob& operator=(const CEncodeJob&) = delete;

    // Runs the job of m_nJobType on the calling thread. Clears m_bCancel and
    // m_bFailed first. NoCompressor: "Not found audio compressor!" was shown
    // (the dialog stays open); NoJob: an unknown job type ran nothing.
    Outcome RunJob(const ProgressFn& progress = {});
    // Stops the running job (any thread).
    virtual void Cancel();

    // The compressor named name (letter case counts) in the list of the
    // running job and its format: for PCM the one with the wanted channels,
    // rate and bits, else 2 channels at 44,100 Hz; format 0 when none
    // matches. 1 when the compressor exists, else 0.
    int FindCompressorFormat(WStringView name, int& compressor, int& format);

    CMp3Encoder& Mp3Encoder() { return m_mp3; }

    int m_nJobType = 0;
    int m_nChannels = 2;
    int m_nSamplesPerSec = 22050;
    int m_nBitsPerSample = 16;
    WString m_strLabel;
    WString m_strSource;
    WString m_strDest;
    WString m_strAudioCompressor;
    WString m_strVideoCompressor;
    std::atomic<bool> m_bCancel{false};
    bool m_bUseLame = false;
    // Set when the last job failed other than by cancel.
    std::atomic<bool> m_bFailed{false};
    // The controller's finishing event, set after an audio graph run and an
    // MP3 encoding (null: none).
    Event* m_pFinishEvent = nullptr;

protected:
    Outcome RunAudioJob(const ProgressFn& progress);
    Outcome RunAviJob(const ProgressFn& progress);
    Outcome Finish(bool done);

    std::mutex m_converterLock;                   // guards the pointer, for Cancel
    CAudioCompressorList* m_pConverter = nullptr;  // of the running job
    CMp3Encoder m_mp3;
};
