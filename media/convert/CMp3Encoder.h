// MP3 encoding of a PCM WAV file through the encoder library "mp3_enc.so"
// loaded by path. The conversion dialog owns one encoder; its job runs
// EncodeMp3 on a worker thread, which reports progress and stops when the
// cancel flag is raised.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "media/mp3enc/Mp3EncApi.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/Text.h"

class CMp3Encoder {
public:
    // Result of EncodeMp3.
    static constexpr int kDone = 1;
    static constexpr int kFailed = 0;
    static constexpr int kFailedAfterEncoding = -1;

    using ProgressFn = std::function<void(int percent)>;

    CMp3Encoder() = default;
    ~CMp3Encoder() { FreeLibraries(); }
    CMp3Encoder(const CMp3Encoder&) = delete;
    CMp3Encoder& operator=(const CMp3Encoder&) = delete;

    // Loads the library at libraryPath and looks up its entries. 0 without a
    // message when the library is missing; 0 after "Unable to get LAME
    // interfaces" when a required entry is missing (the library stays
    // loaded, the entries stay unset); 1 when ready. beWriteInfoTag is optional.
    int LoadEncoderLibrary(const std::string& libraryPath);
    void FreeLibraries();
    // True when every required entry point is there.
    bool Ready() const;
    bool HasInfoTag() const { return m_pWriteInfoTag != nullptr; }

    // Encodes the sample data of a PCM WAV file (8 or 16 bits, one or two
    // channels, rate and channels taken from its "fmt " chunk) into an MP3
    // file at 128 kbit/s with an Info tag. Failures show their message box.
    // When cancel becomes true the job stops at the next chunk, removes the
    // destination and returns kFailed with Cancelled() true.
    int EncodeMp3(WStringView source, WStringView destination, const ProgressFn& progress = {},
                  const std::atomic<bool>* cancel = nullptr);
    bool Cancelled() const { return m_bCancelled; }
    // The text of the last failure's message box, empty after a success.
    const WString& LastFailure() const { return m_failure; }

private:
    int Fail(WStringView text, int result);

    DynamicLibrary m_hLame;
    BeInitStreamFn m_pInitStream = nullptr;
    BeEncodeChunkFn m_pEncodeChunk = nullptr;
    BeDeinitStreamFn m_pDeinitStream = nullptr;
    BeCloseStreamFn m_pCloseStream = nullptr;
    BeVersionFn m_pVersion = nullptr;
    BeWriteVBRHeaderFn m_pWriteVBRHeader = nullptr;
    BeWriteInfoTagFn m_pWriteInfoTag = nullptr;
    bool m_bCancelled = false;
    WString m_failure;
};
