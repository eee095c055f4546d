// Time of the MP3 job (128 kbit/s CBR through mp3_enc.so) against the
// `lame` tool with the same settings on the same 60-second 44,100 Hz stereo
// WAV; the median of five runs each, and the ratio ours / lame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/convert/CMp3Encoder.h"
#include "support/MediaFixtures.h"
#include "support/TempDir.h"

namespace {

template <typename F>
double MedianSeconds(int runs, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run()) return -1;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    TempDir dir;
    const std::string wav = fixtures::WriteToneWav(dir.File("in.wav"), 44100, 2, 16, 60.0, {}, 44);
    CMp3Encoder encoder;
    if (encoder.LoadEncoderLibrary(std::string(LX_PROGRAM_DIR) + "/mp3_enc.so") != 1) {
        std::fprintf(stderr, "mp3_enc.so not found\n");
        return 1;
    }
    const double ours = MedianSeconds(5, [&] {
        return encoder.EncodeMp3(FromUtf8(wav), FromUtf8(dir.File("ours.mp3"))) == CMp3Encoder::kDone;
    });
    const std::string command = "lame --quiet -b 128 --cbr -m j -q 2 '" + wav + "' '" + dir.File("lame.mp3") + "'";
    const double lame = MedianSeconds(5, [&] { return std::system(command.c_str()) == 0; });
    if (ours < 0 || lame < 0) {
        std::fprintf(stderr, "encoding failed (is the lame tool installed?)\n");
        return 1;
    }
    std::printf("60 s of 44,100 Hz stereo to MP3 128 kbit/s: job %.3f s, lame tool %.3f s, ratio %.2f\n", ours, lame,
                ours / lame);
    return 0;
}
