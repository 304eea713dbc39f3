#include "tools/artmaker/PuzzleFinishSound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace artmaker {

std::vector<float> PuzzleFinishSound::samples() {
    const int count = int(kSeconds * kSampleRate);
    std::vector<float> out(std::size_t(count), 0.0f);
    const double twoPi = 2.0 * std::numbers::pi;
    float peak = 0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kSampleRate;
        double v = 0;
        for (int n = 0; n < 3; ++n) {
            const double local = t - kStep * n;
            if (local < 0) continue;
            // A 4 ms strike, then a ring that fades faster for the first
            // two notes; a soft octave above gives the bell its shine.
            const double strike = std::min(local / 0.004, 1.0);
            const double ring = std::exp(-local * (n == 2 ? 3.5 : 7.0));
            const double f = kNotes[n];
            v += strike * ring * (std::sin(twoPi * f * local) + 0.3 * std::sin(twoPi * 2 * f * local));
        }
        // The last 50 ms fade to silence, so the end does not click.
        const double left = kSeconds - t;
        v *= std::min(left / 0.05, 1.0);
        out[std::size_t(i)] = float(v);
        peak = std::max(peak, std::fabs(float(v)));
    }
    if (peak > 0)
        for (float& v : out) v *= 0.4f / peak;
    return out;
}

} // namespace artmaker
