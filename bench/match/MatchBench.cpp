// Match benchmark: how fast a whole match simulates, the frame time with software rendering,
// how precisely beat presses are judged at several frame rates, the pointer's phase after a long
// time, and heap allocations per frame during play. It prints figures; it never fails a build.
#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "Percentile.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/FontCache.h"
#include "engine/render/RenderCache.h"
#include "engine/render/RendererSurface.h"
#include "match/AutoPlay.h"
#include "match/GameM.h"
#include "match/UIS.h"
#include "profile/ListTrack.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "scenes/Scenes.h"

namespace {

using namespace bs;
using Clock = std::chrono::steady_clock;

// One match scene on the headless audio clock, as the game runs it with --headless.
struct Match {
    // Declared before the engine, so it is built first and destroyed last: the scene is built
    // around a reference to it.
    AudioSystem audio{AudioSystem::Mode::Headless};
    Engine engine;
    // Stays null when the match is made with a negative skill; Over() then looks at the game
    // itself.
    AutoPlay* bot = nullptr;
    double dt;

    // The seed goes in before the scene is built, so whatever loading draws from the engine's
    // random numbers repeats from run to run as well.
    Match(int track, int fps, float skill, uint64_t seed) : dt(1.0 / fps) {
        engine.random.Seed(seed);
        std::string error;
        if (!BootScene::Build(engine, audio, error)) {
            fmt::print(stderr, "bench_match: {}\n", error);
            std::exit(1);
        }
        Scenes::RegisterAll(engine);
        GameScene::SetMatch(track, 0);
        engine.LoadScene(GameScene::name);
        if (skill >= 0) {
            bot = GameM::Instance->node->AddBehaviour<AutoPlay>();
            bot->skill = skill;
            // An empty handler: the end of a match is read by polling HasReported() in Over().
            bot->onResult = [](const std::string&) {};
        }
    }
    // Advances one fixed frame. The audio clock moves first, so the engine's step sees the track
    // time of the frame it is simulating.
    void Step() {
        audio.Advance(dt);
        engine.Step(dt);
    }
    // Goes through the global instance, so two matches alive at once could not be told apart here.
    // The benchmarks below keep each Match in a scope of its own for that reason.
    GameM& Game() const { return *GameM::Instance; }
    bool Over() const { return bot ? bot->HasReported() : Game().isFinish; }
};

// FNV-1a 64 over the rows of a surface's pixels (the pitch's padding left out), eight bytes at a
// time (a row's last pixel, when they do not come out even, zero-padded).
uint64_t HashPixels(uint64_t hash, const SDL_Surface& surface) {
    const auto* rows = static_cast<const uint8_t*>(surface.pixels);
    const size_t rowBytes = static_cast<size_t>(surface.w) * surface.format->BytesPerPixel;
    for (int y = 0; y < surface.h; ++y) {
        const uint8_t* row = rows + static_cast<size_t>(y) * surface.pitch;
        for (size_t i = 0; i < rowBytes; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, row + i, std::min<size_t>(8, rowBytes - i));
            hash = RenderCache::Mix(hash, word);
        }
    }
    return hash;
}

// Gives the index of the longest track in the catalog. The first one wins a tie, and 0 comes back
// when the scene cannot be built or the list is empty.
int LongestTrack() {
    // The catalog is read by the first scene; a throwaway engine gives its lengths.
    AudioSystem audio(AudioSystem::Mode::Headless);
    Engine engine;
    std::string error;
    if (!BootScene::Build(engine, audio, error)) return 0;
    int best = 0;
    double bestLength = 0;
    const auto& list = ListTrack::Instance->DtTrackList;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string& t = list[i]._Time;  // m:ss
        // atoi stops at the colon, so "3:25" gives 3 * 60 from the first call and 25 from the
        // second: 205 seconds. The text has to contain a colon.
        double length = std::atoi(t.c_str()) * 60.0 + std::atoi(t.c_str() + t.find(':') + 1);
        if (length > bestLength) {
            bestLength = length;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void SimulationSpeed(int track, FontCache& fonts, long renderFrames) {
    fmt::print(
        "1-2. simulation speed and frame time: track {} played by the bot (skill 0.9) at 60 fps, "
        "headless audio\n",
        track);
    {
        Match m(track, 60, 0.9f, 1);
        long frames = 0;
        auto t0 = Clock::now();
        while (!m.Over() && frames < 60 * 600) {
            m.Step();
            ++frames;
        }
        double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        fmt::print(
            "   update only: {} frames ({:.1f} s of game) in {:.2f} s wall: {:.0f} frames/s, {:.0f}x real "
            "time\n",
            frames, frames / 60.0, wall, frames / wall, frames / 60.0 / wall);
    }
    {
        Match m(track, 60, 0.9f, 1);
        RendererSurface surface(1280, 720, fonts);
        long frames = 0;
        std::vector<double> frameMs;
        // Every frame's pixels folded into one figure: a change to the renderer that should keep
        // the pictures shows here whether it did. Hashing is left out of the timings.
        uint64_t framesHash = RenderCache::kSeed;
        double hashSeconds = 0;
        auto t0 = Clock::now();
        // The software rasterizer is slow: the first renderFrames frames (ready/go and play) give the rate.
        while (!m.Over() && frames < renderFrames) {
            auto f0 = Clock::now();
            m.Step();
            surface.Render(m.engine);
            const auto f1 = Clock::now();
            frameMs.push_back(std::chrono::duration<double, std::milli>(f1 - f0).count());
            framesHash = HashPixels(framesHash, *surface.Surface());
            hashSeconds += std::chrono::duration<double>(Clock::now() - f1).count();
            ++frames;
        }
        double wall = std::chrono::duration<double>(Clock::now() - t0).count() - hashSeconds;
        fmt::print(
            "   update + software rendering at 1280x720: the first {} frames ({:.0f} s of the match) in "
            "{:.2f} "
            "s wall: {:.1f} frames/s\n",
            frames, frames / 60.0, wall, frames / wall);
        fmt::print(
            "   frame time (step + render into a 1280x720 SDL software surface): median {:.2f} ms, p99 "
            "{:.2f} ms, max {:.2f} ms\n",
            Percentile(frameMs, 0.5), Percentile(frameMs, 0.99),
            *std::max_element(frameMs.begin(), frameMs.end()));
        // Where those frames' pixels go: the next frames counted by layer (not timed).
        Renderer& r = surface.Draw();
        r.CountCoverage(true);
        long counted = 0;
        for (; counted < 120 && !m.Over(); ++counted) {
            m.Step();
            surface.Render(m.engine);
            framesHash = HashPixels(framesHash, *surface.Surface());
        }
        for (const auto& c : r.CoverageByLayer()) fmt::print("   {}\n", c.PerFrame(counted, 1280.0 * 720.0));
        fmt::print("   software frames' hash: {:#018x} (FNV-1a 64 over the pixels of all {} frames)\n",
                   framesHash, frames + counted);
    }
}

// The pointer's exact position at a track time, unsnapped.
double ExactPointerX(double trackTime) {
    double inSweep = std::fmod(trackTime, UIS::sweepSeconds);
    // fmod keeps the sign of its first argument, so a time a quarter sweep before zero gives -0.25
    // of a sweep; adding one whole sweep makes it 0.75, the place the pointer would have there.
    if (inSweep < 0) inSweep += UIS::sweepSeconds;
    return UIS::sweepFromX + (UIS::sweepToX - UIS::sweepFromX) * inSweep / UIS::sweepSeconds;
}

void JudgementPrecision(int track) {
    fmt::print(
        "3. judgement precision: the bot (skill 0.8) presses the beat button as a touch at instants "
        "between frames;\n"
        "   each judged distance (the game's \"dist: \" line) against the exact distance of the "
        "unsnapped pointer at that instant\n");
    Log::SetLevel(LogLevel::Debug);  // the judgement lines are debug lines
    for (int fps : {30, 60, 144}) {
        Log::Capture capture;
        Match m(track, fps, 0.8f, 7);
        long frames = 0;
        while (!m.Over() && frames < fps * 600) {
            m.Step();
            ++frames;
        }
        // Every press gives either a "dist: " line or a Fail (arrows not all entered).
        std::vector<double> judged;
        std::vector<bool> failed;
        for (const auto& e : capture.Entries()) {
            if (e.message.rfind("dist: ", 0) == 0) {
                judged.push_back(std::atof(e.message.c_str() + 6));
                failed.push_back(false);
            } else if (e.message == "Fail") {
                judged.push_back(0);
                failed.push_back(true);
            }
        }
        const auto& presses = m.bot->PressTimes();
        const double target = m.Game().uiS->ic->anchoredPosition.x;
        std::vector<double> errors;
        size_t n = std::min(presses.size(), judged.size());
        for (size_t i = 0; i < n; ++i) {
            if (failed[i]) continue;
            double exact = std::fabs(ExactPointerX(presses[i]) - target);
            errors.push_back(std::fabs(judged[i] - exact));
        }
        fmt::print(
            "   {:3} fps: {} presses judged ({} presses, {} judgements logged): error max {:.3f}, p99 "
            "{:.3f}, median {:.3f} HUD units\n",
            fps, errors.size(), presses.size(), judged.size(),
            errors.empty() ? 0.0 : *std::max_element(errors.begin(), errors.end()), Percentile(errors, 0.99),
            Percentile(errors, 0.5));
    }
    Log::SetLevel(LogLevel::Info);
}

void PointerPhase(int track) {
    fmt::print(
        "4. pointer phase: the HUD driven by a track clock that runs 180 s (the clip itself is shorter, "
        "so the HUD's clock source is the engine's time since the scene started), 60 fps, with frame "
        "times jittered 0.5x..1.5x\n");
    Match m(track, 60, 1.0f, 3);
    UIS* uis = nullptr;
    const double start = m.engine.time.unscaledTime;
    m.engine.Step(0);  // the scene starts: GameM and UIS run Init
    uis = m.Game().uiS;
    uis->trackClock = [&m, start] { return m.engine.time.unscaledTime - start; };
    m.Game().playTimeMax = 1e9f;  // keep the match going past the clip's end
    double worstMs = 0;
    double t = 0;
    while (t < 180) {
        double jitter = m.engine.random.Range(0.5f, 1.5f);
        m.audio.Advance(m.dt * jitter);
        m.engine.Step(m.dt * jitter);
        t = m.engine.time.unscaledTime - start;
        if (m.Game().isFinish) break;
        double x = uis->icPointer->anchoredPosition.x;
        double ideal = ExactPointerX(uis->TrackTime());
        if (std::fabs(ideal - x) > 200) continue;  // a wrap between the two reads
        worstMs = std::max(worstMs, std::fabs(ideal - x) / 400.0 * 1000.0);
    }
    double x = uis->icPointer->anchoredPosition.x;
    double ideal = ExactPointerX(uis->TrackTime());
    fmt::print(
        "   after {:.1f} s of track time{}: pointer at {:.0f}, ideal {:.3f}: {:.3f} ms off; worst over the "
        "run {:.3f} ms (the pointer snaps to whole units: 0.5 unit is 1.25 ms)\n",
        uis->TrackTime(), m.Game().isFinish ? " (the match ended first)" : "", x, ideal,
        std::fabs(ideal - x) / 400.0 * 1000.0, worstMs);
    double sweepStartError =
        std::fabs(std::fmod(uis->TrackTime(), UIS::sweepSeconds) - (ideal - UIS::sweepFromX) / 400.0);
    fmt::print("   sweep phase (unsnapped) after that time: {:.6f} ms\n", sweepStartError * 1000.0);
}

void Allocations(int track) {
    fmt::print("5. heap allocations per frame during play (this program's replacement operator new)\n");
    {
        Match m(track, 60, -1, 5);  // no bot: the pointer sweeps, the dancer dances, nothing is pressed
        while (!m.Game().isStart) m.Step();
        for (int i = 0; i < 60; ++i) m.Step();  // warm-up
        long before = AllocationCount();
        int frames = 0;
        long worst = 0;
        for (; frames < 600 && !m.Game().isFinish; ++frames) {
            long f0 = AllocationCount();
            m.Step();
            worst = std::max(worst, AllocationCount() - f0);
        }
        fmt::print(
            "   play without presses: {:.3f} a frame over {} frames (worst frame {}); the frames that "
            "count a missed sweep allocate for the log line and the animations they start\n",
            static_cast<double>(AllocationCount() - before) / frames, frames, worst);
    }
    {
        Match m(track, 60, 0.9f, 5);
        while (!m.Game().isStart) m.Step();
        for (int i = 0; i < 60; ++i) m.Step();
        long before = AllocationCount();
        int frames = 0;
        int quiet = 0;
        for (; frames < 1800 && !m.Game().isFinish; ++frames) {
            long f0 = AllocationCount();
            m.Step();
            if (AllocationCount() == f0) ++quiet;
        }
        fmt::print(
            "   play with the bot pressing: {:.3f} a frame over {} frames; {} of them ({:.1f}%) allocate "
            "nothing (presses, judgements and their log lines and tweens allocate)\n",
            static_cast<double>(AllocationCount() - before) / frames, frames, quiet,
            100.0 * quiet / std::max(frames, 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    long renderFrames = 900;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") quick = true;
        if (a == "--render-frames" && i + 1 < argc) renderFrames = std::atol(argv[++i]);
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows line by line when redirected
    // Has to be set before SDL_Init, which picks the video driver; the 1 replaces a value already
    // in the environment, so no display is needed.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Keeps log lines off the terminal; JudgementPrecision still gets them through its capture.
    Log::SetStderr(false);
    Log::SetLevel(LogLevel::Info);
    SDL_Init(SDL_INIT_VIDEO);
    FontCache fonts;
    const int track = LongestTrack();
    // Only this part is left out by --quick; the other three run either way.
    if (!quick) SimulationSpeed(track, fonts, renderFrames);
    JudgementPrecision(track);
    PointerPhase(track);
    Allocations(track);
    SDL_Quit();
    return 0;
}
