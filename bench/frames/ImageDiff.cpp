// Compares two screenshots of the same size: how many pixels differ and by how much, where (the
// box around them, and the share in each ninth of the picture), and a picture of the difference:
// the first image dimmed, the pixels that differ by more than the threshold in red.
//   bench_imagediff BEFORE.png AFTER.png [DIFF.png] [--threshold N]
// It prints and never fails on a difference (exit 2 only when an image cannot be read).
#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

SDL_Surface* LoadRgba(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) {
        fmt::print(stderr, "imagediff: cannot read {}: {}\n", path, IMG_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return rgba;
}

}  // namespace

int main(int argc, char** argv) {
    std::string a, b, out;
    int threshold = 8;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--threshold" && i + 1 < argc)
            threshold = std::atoi(argv[++i]);
        else if (a.empty())
            a = arg;
        else if (b.empty())
            b = arg;
        else
            out = arg;
    }
    if (b.empty()) {
        fmt::print(stderr, "usage: bench_imagediff BEFORE.png AFTER.png [DIFF.png] [--threshold N]\n");
        return 2;
    }
    SDL_Surface* sa = LoadRgba(a);
    SDL_Surface* sb = LoadRgba(b);
    if (!sa || !sb) return 2;
    if (sa->w != sb->w || sa->h != sb->h) {
        fmt::print("{} vs {}: sizes differ ({}x{} and {}x{})\n", a, b, sa->w, sa->h, sb->w, sb->h);
        return 0;
    }
    const int w = sa->w, h = sa->h;
    long differing = 0, above = 0;
    int maxDiff = 0;
    double sum = 0;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    long ninth[9] = {};
    for (int y = 0; y < h; ++y) {
        auto* pa = static_cast<uint8_t*>(sa->pixels) + y * sa->pitch;
        auto* pb = static_cast<uint8_t*>(sb->pixels) + y * sb->pitch;
        for (int x = 0; x < w; ++x, pa += 4, pb += 4) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(pa[c]) - int(pb[c])));
            sum += d;
            maxDiff = std::max(maxDiff, d);
            if (d > 0) ++differing;
            const bool big = d > threshold;
            if (big) {
                ++above;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                ++ninth[(y * 3 / h) * 3 + x * 3 / w];
            }
            // The difference picture goes into the first surface, which is not read again here.
            if (!out.empty()) {
                if (big)
                    pa[0] = 255, pa[1] = 0, pa[2] = 0;
                else
                    pa[0] = pa[0] / 3, pa[1] = pa[1] / 3, pa[2] = pa[2] / 3;
                pa[3] = 255;
            }
        }
    }
    const double total = double(w) * h;
    fmt::print(
        "{} vs {} ({}x{}): {:.2f}% of pixels differ at all, {:.3f}% by more than {} (of 255); "
        "largest {}, mean {:.3f}\n",
        a, b, w, h, 100.0 * differing / total, 100.0 * above / total, threshold, maxDiff, sum / total);
    if (above > 0) {
        fmt::print("   above the threshold within x {}..{}, y {}..{}; by ninths (top row first):", x0, x1, y0,
                   y1);
        for (int i = 0; i < 9; ++i)
            fmt::print("{}{:.2f}%", i % 3 == 0 ? "  " : " ", 100.0 * ninth[i] / (total / 9));
        fmt::print("\n");
    }
    if (!out.empty() && IMG_SavePNG(sa, out.c_str()) != 0)
        fmt::print(stderr, "imagediff: cannot write {}: {}\n", out, IMG_GetError());
    SDL_FreeSurface(sa);
    SDL_FreeSurface(sb);
    return 0;
}
