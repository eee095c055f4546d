// CWaveFile: reads and writes RIFF WAVE files. A file it creates has a fixed
// 58-byte header:
//
//   offset size content
//        0    4 "RIFF"
//        4    4 size of the rest of the file (written by Close)
//        8    4 "WAVE"
//       12    4 "fmt "
//       16    4 18
//       20   18 WAVEFORMATEX (tag, channels, rate, bytes/s, block align, bits, cbSize)
//       38    4 "fact"
//       42    4 4
//       46    4 0 (the sample count is left at 0)
//       50    4 "data"
//       54    4 data size (written by Close)
//       58    n samples
//
// Offsets are file offsets kept in 32 signed bits: files of 2 GB or more are
// refused by Open, and Write and Seek refuse to go past that limit.
//
// Not thread-safe: one owner at a time.
#pragma once
#include <cstdint>

#include "platform/base/Text.h"
#include "platform/base/UniqueFd.h"
#include "platform/dshow/MediaFormats.h"

class CWaveFile {
public:
    static constexpr int kHeaderSize = 58;
    static constexpr std::int64_t kMaxOffset = 0x7FFFFFFF;

    CWaveFile() = default;
    ~CWaveFile() { Close(); }
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    bool IsOpen() const { return m_fd.Valid(); }

    // Opens an existing WAV file (path null: the stored path; fails at once when
    // both are empty). Read and write access when the file allows it, else read
    // only (Write then fails). Any fmt chunk of 16 bytes or more is accepted;
    // only its first 18 bytes are kept. The data end is the data chunk's
    // declared end, or the file's end when the size is 0 (a recording that was
    // never closed) or runs past the file.
    bool Open(const char16_t* path = nullptr);
    // Creates (or truncates) the file with the 58-byte header and stays at the
    // data start. False when the file cannot be made.
    bool Create(const char16_t* path, const WAVEFORMATEX& wfx);
    // As above with a PCM preset (PcmPreset.h); false for an unknown index.
    bool Create(const char16_t* path, int pcmPreset);
    // Writes the chunk sizes (data measured up to the larger of the current
    // position and the end known at open) when the file was written, then
    // closes. False when nothing was open or the sizes could not be written;
    // the file is closed in every case.
    bool Close();

    // origin 0: from the data start; 1: from the current position; 2: back
    // from the end known at open. Never lands before the data start nor past
    // the 2 GB limit. Returns the new file offset, -1 when nothing is open or
    // the origin is unknown.
    int Seek(int offset, int origin);
    // Bytes read (never past the data end), 0 when nothing is open, -1 on failure.
    int Read(void* destination, int length);
    // Bytes written, 0 when nothing is open, -1 on failure (read-only file,
    // negative length, or a write that would pass the 2 GB limit).
    int Write(const void* source, int length);
    // Copies the file in its current state (sizes written) to another path and
    // goes on with the open file at the same position. False when nothing is
    // open or either file fails.
    bool CopyTo(const char16_t* path);

    const WAVEFORMATEX& Format() const { return m_wfx; }
    int DataStart() const { return m_nDataStart; }
    // Current file offset.
    int Position() const { return m_nPos; }
    // Bytes of sample data: up to the end known at open or the furthest write.
    int DataLength() const;
    bool ReadOnly() const { return m_bReadOnly; }
    const WString& Path() const { return m_szPath; }

private:
    bool ParseHeader(std::int64_t fileLength);
    bool ReadAt(std::int64_t offset, void* dst, std::size_t n);
    bool WriteAt(std::int64_t offset, const void* src, std::size_t n);
    int DataEnd() const;
    bool OpenExisting(const WString& path);

    UniqueFd m_fd;
    WString m_szPath;
    int m_nDataStart = 0;
    int m_nEnd = 0;       // data end known at open (data start for a created file)
    int m_nPos = 0;
    int m_nHigh = 0;      // furthest offset written
    int m_nRiffEnd = 0;   // end of the RIFF chunk as found at open
    bool m_bReadOnly = false;
    bool m_bDirty = false;  // sizes must be written at Close
    WAVEFORMATEX m_wfx{};
};
