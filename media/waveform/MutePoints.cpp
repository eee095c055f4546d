/*
 * Scans the envelope in 100 ms windows. It first moves past any leading silence, then counts quiet
 * windows, and once enough have passed it places a point 100 ms before the next loud window.
 */
#include "media/waveform/MutePoints.h"

#include <algorithm>

namespace waveform {

std::vector<float> DetectMutePoints(std::span<const std::uint8_t> env, int condition, int countMs) {
    const long long a = static_cast<long long>(env.size());
    if (a <= 0) return {};
    constexpr long long w = 10;
    // countMs 2000 needs 200 bytes, which is twenty quiet windows; condition 4 sets a sum
    // threshold of 40.
    const long long needed = countMs / 10;
    const long long threshold = static_cast<long long>(condition) * 10;
    const float lengthMs = static_cast<float>(a * 10);
    auto loud = [&](long long f) {
        long long sum = 0;
        for (long long i = f; i <= f + w && i < a; ++i) sum += env[static_cast<std::size_t>(i)];
        return sum > threshold;
    };

    std::vector<float> points{0.0f};
    long long f = 0;
    for (; f + w <= a; f += w) {
        if (loud(f)) {
            // f moves one window past the first loud one, so the silence count starts after sound.
            f += w;
            break;
        }
    }
    long long silent = 0;
    while (f + w <= a) {
        long long g = f + w;
        if (loud(f)) {
            silent = 0;
        } else {
            silent += w;
            if (silent >= needed) {
                while (g + w <= a && !loud(g)) g += w;
                if (g + w <= a) g += w;  // one window past the loud one
                if (g + w < a) {
                    // With the loud window at byte 500, g is 510 and the point falls at 4900 ms.
                    points.push_back(std::min(static_cast<float>((g - 20) * 10), lengthMs));
                    silent = 0;
                }
            }
        }
        f = g;
    }
    points.push_back(lengthMs);
    return points;
}

}  // namespace waveform
