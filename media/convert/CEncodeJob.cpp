/*
 * Runs one conversion job chosen by m_nJobType and turns its result into an Outcome. Each RunJob
 * creates its own compressor list and publishes a pointer to it under m_converterLock. Cancel,
 * from another thread, can then raise the list's cancel flag as well as the job's own. The pointer
 * is cleared under the lock before the list is destroyed at the end of the run.
 */
#include "media/convert/CEncodeJob.h"

#include "platform/base/Module.h"
#include "platform/win/Messages.h"

namespace {

// Shown when the named audio compressor is not in the list.
void NoCompressorMessage() {
    win::MessageBox(0, u"Not found audio compressor!", u"Voxlore", win::MB_OK | win::MB_ICONEXCLAMATION);
}

}  // namespace

// A failed load only makes the MP3 path fail later; the other jobs still run.
CEncodeJob::CEncodeJob() { m_mp3.LoadEncoderLibrary(ProgramFolder() + "mp3_enc.so"); }

CEncodeJob::~CEncodeJob() = default;

void CEncodeJob::Cancel() {
    // The job's flag is raised first, so the MP3 path, which polls it directly, stops even when no
    // list is published.
    m_bCancel = true;
    std::lock_guard lock(m_converterLock);
    if (m_pConverter) m_pConverter->m_bCancel = true;
}

// A completed job wins over a cancel that came too late; m_bFailed is set only when the job
// neither completed nor was cancelled.
CEncodeJob::Outcome CEncodeJob::Finish(bool done) {
    if (done) return Outcome::Done;
    if (m_bCancel) return Outcome::Cancelled;
    m_bFailed = true;
    return Outcome::Failed;
}

CEncodeJob::Outcome CEncodeJob::RunJob(const ProgressFn& progress) {
    // Both flags are cleared before the run.
    m_bFailed = false;
    m_bCancel = false;
    auto converter = std::make_unique<CAudioCompressorList>();
    {
        std::lock_guard lock(m_converterLock);
        // Published only while the local list lives; the reset below comes before the list is
        // destroyed.
        m_pConverter = converter.get();
    }
    Outcome outcome = Outcome::NoJob;
    switch (m_nJobType) {
    case 0: outcome = RunAudioJob(progress); break;
    case 1: outcome = RunAviJob(progress); break;
    case 2: outcome = Finish(converter->ConvertToWm(m_strSource, m_strDest, 20, progress)); break;
    case 3: outcome = Finish(converter->ConvertToWm(m_strSource, m_strDest, 10, progress)); break;
    default: break;
    }
    {
        std::lock_guard lock(m_converterLock);
        m_pConverter = nullptr;
    }
    return outcome;
}

CEncodeJob::Outcome CEncodeJob::RunAudioJob(const ProgressFn& progress) {
    if (EqualsNoCase(m_strAudioCompressor, u"MPEG Layer-3") && m_bUseLame) {
        // The job's own flag is passed, so Cancel reaches the encoder without the list.
        const int result = m_mp3.EncodeMp3(m_strSource, m_strDest, progress, &m_bCancel);
        // The finish event and the zero progress happen whatever the encoder returned.
        if (m_pFinishEvent) m_pFinishEvent->Set();
        if (progress) progress(0);
        return Finish(result == CMp3Encoder::kDone);
    }
    int compressor = 0, format = 0;
    if (!FindCompressorFormat(m_strAudioCompressor, compressor, format)) {
        NoCompressorMessage();
        return Outcome::NoCompressor;
    }
    // Runs through the list published by RunJob.
    return Finish(m_pConverter->ConvertToWav(m_strSource, m_strDest, compressor, format, progress, m_pFinishEvent));
}

CEncodeJob::Outcome CEncodeJob::RunAviJob(const ProgressFn& progress) {
    int compressor = 0, format = 0;
    if (!FindCompressorFormat(m_strAudioCompressor, compressor, format)) {
        NoCompressorMessage();
        return Outcome::NoCompressor;
    }
    return Finish(
        m_pConverter->ConvertToAvi(m_strSource, m_strDest, m_strVideoCompressor, compressor, format, progress));
}

int CEncodeJob::FindCompressorFormat(WStringView name, int& compressor, int& format) {
    // Both outputs read 0 when no compressor matches.
    compressor = format = 0;
    if (!m_pConverter) return 0;
    for (int c = 0; c < m_pConverter->GetSize(); ++c) {
        const CAudioCompressor* entry = m_pConverter->GetAt(c);
        // Exact comparison, unlike the case-blind MP3 name test in RunAudioJob.
        if (entry->m_strName != name) continue;
        compressor = c;
        for (int f = 0; f < entry->GetSize(); ++f) {
            const CAudioFormat* fmt = entry->GetAt(f);
            // With format tag 1 all three of channels, rate and bits must match the job; any other
            // tag needs 2 channels at 44,100 Hz.
            const bool match = fmt->GetFormatTag() == 1
                                   ? fmt->GetChannels() == m_nChannels && fmt->GetSamplesPerSec() == m_nSamplesPerSec &&
                                         fmt->GetBitsPerSample() == m_nBitsPerSample
                                   : fmt->GetChannels() == 2 && fmt->GetSamplesPerSec() == 44100;
            if (match) {
                format = f;
                break;
            }
        }
        // Returns 1 at the first name match even when no format matched, leaving format 0.
        return 1;
    }
    return 0;
}
