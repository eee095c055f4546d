// The amplitude envelope of PCM audio: one byte per step of the first frame
// count above a hundredth of the rate (81 frames at 8000 Hz, 111 at 11025,
// 221 at 22050, 442 at 44100). A byte is the mean of the step's frame
// magnitudes (8-bit: |x - 128|, 16-bit: |x|, stereo: the two halved; the
// sums and the mean truncated), as is for 8-bit audio and scaled by
// 256 / 32768 (at most 255) for 16-bit audio. The mean is taken over the
// exact sum: a running mean in integers stops moving once the count passes
// the magnitudes and then shows only the step's first frames.
// Steps run on across samples; an unfinished last step gives no byte.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

class Envelope {
public:
    // Formats other than 8/16-bit mono/stereo give no bytes.
    void SetFormat(int channels, int bitsPerSample, int samplesPerSec);
    // Adds the whole frames of the data (a trailing part frame is ignored)
    // and appends the finished steps' bytes to out.
    void Add(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

private:
    int m_nChannels = 0;
    int m_nBits = 0;
    int m_nSampleRate = 0;
    long long m_nSum = 0;
    int m_nCount = 0;
};
