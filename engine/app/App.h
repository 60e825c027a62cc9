#pragma once
#include <SDL_events.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/ServerTimeMap.h"
#include "engine/core/Settings.h"

namespace bs {

class AudioSystem;
class Engine;
class FontCache;
class InputSystem;
class Renderer;
class Window;

// The program loop around an Engine: SDL, the window (or none), fonts, the audio system,
// events to the input system, stepping, drawing, and the one-frame screenshot.
//
//   App app(settings);
//   if (!app.Start()) return 1;            // logged: SDL, window, fonts
//   Engine engine;
//   ... build the first scene with app.Audio() ...
//   return app.Run(engine);
//
// Windowed: a resizable window (settings size, "beatstage", F11 or the fullscreen keys toggle
// desktop fullscreen); each frame steps the engine by the measured time since the last frame
// (at most kMaxFrameSeconds, so a stall does not become a leap), then draws and presents it,
// at most fps frames a second (the frame cap).
// Input events are timed to the instant they happened, not the frame that handles them
// (settings.eventTiming): while a frame waits for its turn the loop pumps SDL about every
// millisecond and stamps each new event with the performance counter as it arrives; on X11 a
// key or button press takes the X server's own time of the press, mapped onto the counter
// (ServerTimeMap), which also covers the presses that came while the frame was busy. "frame"
// times them as SDL does, once a frame, for comparison.
// Headless: no window and no video subsystem; each frame steps exactly 1/fps seconds of a
// virtual clock, as fast as the machine runs, and advances the headless audio by the same.
// Both: with a screenshot path, the loop runs until the engine's unscaled time reaches the
// screenshot time, renders that frame with the software renderer (headless at the window size
// the settings give, --width by --height; windowed at the window's size), writes it as PNG and
// ends (0 when written, 1 when not).
class App {
public:
    static constexpr double kMaxFrameSeconds = 0.1;

    explicit App(Settings settings);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // SDL (video only with a window), the window and its renderer, the fonts and the audio.
    // False, with the reason logged, when any of them fails.
    bool Start();
    // Runs frames until a quit (window closed, Quit()) or the screenshot; the exit status.
    // Starts the app first if Start has not run.
    int Run(Engine& engine);

    // Ends the loop after the current frame, with this exit status. Safe from behaviours.
    void Quit(int exitCode = 0);
    bool QuitRequested() const { return quitRequested; }
    // The app whose loop is running (null outside Run).
    static App* Current();

    // Called after every engine step (before drawing), e.g. for tools and tests.
    std::function<void(Engine&)> afterStep;

    // Renders the engine's current frame with the software renderer at 1920x1080 and writes it
    // as PNG; false, logged, when it cannot.
    bool SaveScreenshot(const Engine& engine, const std::string& path);
    // The window's current frame drawn with and without the renderer's window shortcuts, each
    // read back into a PNG (BS_WINDOW_COMPARE), so the two pictures can be compared.
    void CompareWindowShortcuts(const Engine& engine);

    const Settings& GetSettings() const { return settings; }
    AudioSystem& Audio();
    FontCache& Fonts();
    bool Headless() const { return settings.headless; }
    // Puts the window into (desktop) fullscreen or out of it, at this size when windowed.
    void ApplyWindow(bool fullscreen, int width, int height);
    Window* GetWindow() const { return window.get(); }

    // The performance counter's value in seconds.
    static double CounterSeconds();

private:
    std::string comparePrefix;
    struct Pending {
        SDL_Event event;
        double at;  // seconds on the performance counter
    };
    // Moves every event SDL has into `pending`, each timed as eventTiming says.
    void CollectEvents();
    // Waits until the counter reaches `until` seconds, collecting events about every millisecond.
    void WaitCollecting(double until);
    // Hands the pending events to the input system, on the engine's clock: the frame about to
    // run ends at the counter's `frameCounter`.
    void DeliverEvents(InputSystem& input, double frameStart, double frameEnd, double frameCounter);
    bool IsFullscreenKey(const char* keyName) const;

    Settings settings;
    bool started = false;
    bool startFailed = false;
    bool sdlVideo = false;
    bool quitRequested = false;
    int exitCode = 0;
    std::unique_ptr<FontCache> fonts;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::vector<Pending> pending;
    ServerTimeMap serverTime;
    double lastCollect = 0;    // counter seconds of the previous collection
    double pressAt = -1;       // the X server's instant of the press whose SDL event comes next
    ServerTimeMap::Kind pressKind = ServerTimeMap::Kind::Other;
    double frameCounter = 0;   // counter seconds at which the running frame ends on the engine's clock
};

}  // namespace bs
