// Input latency benchmark: how far the instant the judge uses for a beat press lies from the
// instant the key was sent. It runs the windowed game's match (under xvfb-run or on a desktop)
// at 30, 60 and 144 frames a second (the frame cap), sends 200 Space presses through xdotool's
// library at random instants from a second thread, and prints p50, p99 and the largest error
// for each way of timing events: the window system's own time of the press ("device"), the
// arrival seen by pumping about every millisecond ("pump"), and the old one pump per frame
// ("frame"). It prints figures; it never fails a build.
#include <SDL.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Percentile.h"
#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/ui/Button.h"
#include "match/GameM.h"
#include "match/UIS.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "scenes/Scenes.h"

// Last: X11's headers define macros (None, Status, ...) the engine's names would trip over.
extern "C" {
#include <xdo.h>
}

namespace {

using namespace bs;

constexpr int kPresses = 200;

struct Figures {
    std::vector<double> errorsMs;   // |judged instant - the middle of the xdotool call|
    std::vector<double> outsideMs;  // how far the judged instant lies outside the call
    std::vector<double> callMs;     // how long the call took: the send instant lies within it
    int sent = 0;
};

// One windowed match with a frame cap of fps, timing events the given way.
Figures Measure(const std::string& timing, int fps, unsigned seed) {
    Settings settings;
    settings.fps = fps;
    settings.eventTiming = timing;
    settings.windowWidth = 1280;
    settings.windowHeight = 720;
    App app(settings);
    Figures figures;
    if (!app.Start()) return figures;
    Engine engine;
    std::string error;
    if (!BootScene::Build(engine, app.Audio(), error)) {
        fmt::print(stderr, "bench_input_latency: {}\n", error);
        std::exit(1);
    }
    Scenes::RegisterAll(engine);
    GameScene::SetMatch(0, 0);
    engine.LoadScene(GameScene::name);

    std::mutex lock;
    std::vector<std::pair<double, double>> sentAt;  // counter seconds before and after the call
    std::vector<double> judgedAt;                   // counter seconds
    std::atomic<bool> playing{false}, done{false};
    bool hooked = false;
    app.afterStep = [&](Engine&) {
        GameM* game = GameM::Instance;
        if (!hooked && game && game->isStart) {
            hooked = true;
            // Nothing is lost however the presses fall: only their instants are measured.
            game->miss = 1 << 30;
            UIS* ui = game->uiS;
            ui->beatBtn->AddListener([ui, &lock, &judgedAt](const PressEvent& press) {
                const double judged = ui->PressTrackTime(press) - ui->inputOffsetMs / 1000.0;
                const double onCounter = App::CounterSeconds() - (ui->TrackTime() - judged);
                std::lock_guard guard(lock);
                judgedAt.push_back(onCounter);
            });
            playing = true;
        }
        if (done) app.Quit(0);
    };

    std::thread sender([&] {
        xdo_t* xdo = xdo_new(nullptr);
        if (!xdo) {
            fmt::print(stderr, "bench_input_latency: no X display for xdotool\n");
            done = true;
            return;
        }
        while (!playing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The pointer over the window, so the keys go to it.
        xdo_move_mouse(xdo, 640, 360, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> gap(0.03, 0.11);
        for (int i = 0; i < kPresses; ++i) {
            std::this_thread::sleep_for(std::chrono::duration<double>(gap(random)));
            const double before = App::CounterSeconds();
            xdo_send_keysequence_window_down(xdo, CURRENTWINDOW, "space", 0);
            const double after = App::CounterSeconds();
            {
                std::lock_guard guard(lock);
                sentAt.emplace_back(before, after);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            xdo_send_keysequence_window_up(xdo, CURRENTWINDOW, "space", 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        xdo_free(xdo);
        done = true;
    });
    app.Run(engine);
    done = true;
    sender.join();

    std::lock_guard guard(lock);
    figures.sent = static_cast<int>(sentAt.size());
    // Each judged press belongs to the send nearest to it: the sends are 38 ms apart at the
    // least, and a timing that guesses (the middle of a gap between two looks) may put a press
    // a little before its send.
    for (double judged : judgedAt) {
        size_t k = 0;
        for (size_t i = 1; i < sentAt.size(); ++i)
            if (std::fabs(judged - 0.5 * (sentAt[i].first + sentAt[i].second)) <
                std::fabs(judged - 0.5 * (sentAt[k].first + sentAt[k].second)))
                k = i;
        if (sentAt.empty()) break;
        const auto [before, after] = sentAt[k];
        figures.errorsMs.push_back(std::fabs(judged - 0.5 * (before + after)) * 1000.0);
        figures.outsideMs.push_back(std::max({0.0, before - judged, judged - after}) * 1000.0);
        figures.callMs.push_back((after - before) * 1000.0);
    }
    return figures;
}

}  // namespace

int main() {
    if (!std::getenv("DISPLAY")) {
        fmt::print(
            "bench_input_latency: needs a display; run it as xvfb-run -a -s \"-screen 0 1920x1080x24\" "
            "bench_input_latency\n");
        return 0;
    }
    Log::SetLevel(LogLevel::Warn);
    bs::Paths::SetContentDir(bs::Paths::DefaultContentDir());
    fmt::print(
        "input latency: {} Space presses sent by xdotool at random instants into the windowed match.\n"
        "error: |instant the judge used - middle of the xdotool call| (the key is sent somewhere within\n"
        "the call); outside: how far the judged instant lies outside the call; call: how long it took.\n"
        "All in milliseconds.\n",
        kPresses);
    fmt::print("{:>4} {:>7} {:>7} | {:>7} {:>7} {:>7} | {:>8} {:>8} | {:>8}\n", "fps", "timing", "judged",
               "err p50", "err p99", "err max", "out p99", "out max", "call p99");
    unsigned seed = 1;
    const char* only = std::getenv("BS_BENCH_ONLY");
    for (int fps : {30, 60, 144}) {
        for (const char* timing : {"device", "pump", "frame"}) {
            if (only && std::string(only) != fmt::format("{}/{}", fps, timing)) continue;
            const Figures f = Measure(timing, fps, seed++);
            fmt::print(
                "{:>4} {:>7} {:>3}/{:<3} | {:>7.2f} {:>7.2f} {:>7.2f} | {:>8.2f} {:>8.2f} | {:>8.2f}\n", fps,
                timing, f.errorsMs.size(), f.sent, Percentile(f.errorsMs, 0.5), Percentile(f.errorsMs, 0.99),
                Percentile(f.errorsMs, 1.0), Percentile(f.outsideMs, 0.99), Percentile(f.outsideMs, 1.0),
                Percentile(f.callMs, 0.99));
            std::fflush(stdout);
        }
    }
    return 0;
}
