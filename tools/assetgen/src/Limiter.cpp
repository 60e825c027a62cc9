#include "Limiter.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "Tempo.h"

namespace bs {

void Limiter::Process(AudioBuffer& buffer, bool circular) const {
    const long n = static_cast<long>(buffer.Frames());
    if (n == 0) return;
    const long look = std::min(lookahead, n - 1);
    auto wrap = [&](long k) { return circular ? ((k % n) + n) % n : std::clamp(k, 0L, n - 1); };

    // The gain each frame needs on its own.
    std::vector<float> need(n);
    for (long i = 0; i < n; ++i) {
        const float peak = std::max(std::fabs(buffer.left[i]), std::fabs(buffer.right[i]));
        need[i] = peak > ceiling ? ceiling / peak : 1.0f;
    }

    // Smallest need over the look-ahead window [i, i + look] (monotonic deque).
    std::vector<float> ahead(n);
    std::deque<long> window;
    for (long k = 0; k < n + look; ++k) {
        const float v = need[wrap(k)];
        while (!window.empty() && need[wrap(window.back())] >= v) window.pop_back();
        window.push_back(k);
        const long i = k - look;
        if (i < 0) continue;
        while (window.front() < i) window.pop_front();
        ahead[i] = need[wrap(window.front())];
    }

    // Slow recovery; on a loop, a second lap settles the state at the seam.
    const float rel = 1.0f - std::exp(-1.0f / (releaseSeconds * Tempo::sampleRate));
    std::vector<float> gain(n);
    float g = circular ? 1.0f : ahead[0];
    for (int lap = 0; lap < (circular ? 2 : 1); ++lap) {
        for (long i = 0; i < n; ++i) {
            g = std::min(ahead[i], g + (1.0f - g) * rel);
            gain[i] = g;
        }
    }

    // Moving average over the look-ahead length: smooth, and still never above any need in reach.
    double sum = 0.0;
    const long len = look + 1;
    for (long k = -look; k <= 0; ++k) sum += circular ? gain[wrap(k)] : gain[0];
    for (long i = 0; i < n; ++i) {
        const float s = static_cast<float>(sum / double(len));
        buffer.left[i] *= s;
        buffer.right[i] *= s;
        const long next = i + 1, drop = i + 1 - len;
        if (next < n || circular)
            sum += gain[wrap(next)];
        else
            sum += gain[n - 1];
        sum -= (drop < 0 && !circular) ? gain[0] : gain[wrap(drop)];
    }
}

}  // namespace bs
