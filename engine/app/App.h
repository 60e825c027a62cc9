#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/EventClock.h"
#include "engine/app/FramePacer.h"
#include "engine/app/FrameStats.h"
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
// Run is Begin, Frame until it returns false, then Finish. A host with a loop of its own (a
// browser calls a function once an animation frame) calls those three itself, after
// SetSleeping(false) so that Frame never sleeps to pace.
//
// Windowed: a resizable window (settings size, made to fit the display's usable area, "beatstage",
// F11 or the fullscreen keys toggle desktop fullscreen); each frame steps the engine by the measured time
// since the last frame, then draws and presents it, at most fps frames a second (FramePacer). Input events
// are timed to the instant they happened, not the frame that handles them (EventClock, settings.eventTiming),
// and reach the input system in canvas coordinates on the engine's clock.
// Headless: no window and no video subsystem; each frame steps exactly 1/fps seconds of a
// virtual clock, as fast as the machine runs (or at run.pace), and advances the headless audio by
// the same.
// Both: with a screenshot path, the loop runs until the engine's unscaled time reaches the
// screenshot time, renders that frame with the software renderer (headless at the window size
// the settings give, --width by --height; windowed at the window's size), writes it as PNG and
// ends (0 when written, 1 when not).
class App {
public:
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

    // ---- the loop one frame at a time (Run is these three) ----
    // Starts the app if it has not started (false, logged, when it cannot: nothing to finish
    // then), binds the keys and makes this the current app.
    bool Begin(Engine& engine);
    // One whole frame: events, the engine's step, drawing and presenting, the pace. False when
    // the loop ends (a quit, the screenshot written); then, and on later calls, it steps nothing.
    bool Frame(Engine& engine);
    // Ends the loop begun: the closing log line; the exit status.
    int Finish();
    // Whether Frame sleeps to hold the frame cap and the headless pace (on by default).
    void SetSleeping(bool on) { pacer.SetSleeping(on); }

    // Ends the loop after the current frame, with this exit status. Safe from behaviours.
    void Quit(int exitCode = 0);
    bool QuitRequested() const { return quitRequested; }
    // The app whose loop is running (null outside Run, or Begin to Finish).
    static App* Current();

    // Called after every engine step (before drawing), e.g. for tools and tests.
    std::function<void(Engine&)> afterStep;

    // Renders the engine's current frame with the software renderer at 1920x1080 and writes it
    // as PNG; false, logged, when it cannot.
    bool SaveScreenshot(const Engine& engine, const std::string& path);
    // The window's current frame drawn with and without the renderer's window shortcuts, each
    // read back into a PNG (prefix-plain.png, prefix-fast.png), so the two can be compared.
    void CompareWindowShortcuts(const Engine& engine, const std::string& prefix);

    const Settings& GetSettings() const { return settings; }
    AudioSystem& Audio();
    FontCache& Fonts();
    // Fonts tried for characters the two faces lack, in order (set before Start).
    std::vector<std::string> fallbackFonts;
    bool Headless() const { return settings.headless; }
    // Puts the window into (desktop) fullscreen or out of it, at this size when windowed.
    void ApplyWindow(bool fullscreen, int width, int height);
    // The part of the window's display a window may take; false headless or when SDL does not
    // know it. A window size larger than that is made to fit it as the window opens (logged).
    bool UsableDisplaySize(int& width, int& height) const;
    Window* GetWindow() const { return window.get(); }

    // The performance counter's value in seconds.
    static double CounterSeconds() { return EventClock::CounterSeconds(); }
    // An instant of the running frame (an input event's, say) on the counter.
    double CounterAt(double engineSeconds) const { return events.CounterTime(engineSeconds); }

private:
    // The key bindings from the settings.
    void BindKeys(InputSystem& input);
    // A frame's start, before the step; the seconds it steps. Headless: the screen's size and
    // the audio's step. Windowed: the events, the frame's instant, the window's size.
    double StartHeadlessFrame();
    double StartWindowFrame(Engine& engine);
    // The window's part after the step: drawing, presenting, text input on or off.
    void PresentWindowFrame(Engine& engine);
    // Hands the collected events to the input system, in canvas coordinates on the engine's clock.
    void DeliverEvents(InputSystem& input);
    bool IsFullscreenKey(const char* keyName) const;

    Settings settings;
    bool started = false;
    bool startFailed = false;
    bool sdlVideo = false;
    bool quitRequested = false;
    bool running = false;  // between Begin and Finish
    bool looping = false;  // from Begin until a frame ends the loop
    bool textInputOn = false;
    bool latencyKnown = false;  // the page's audio output latency was read
    int exitCode = 0;
    App* outer = nullptr;                // the app current before Begin
    InputSystem* inputSystem = nullptr;  // the running engine's
    std::unique_ptr<FontCache> fonts;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    EventClock events;
    FramePacer pacer;
    FrameStats stats;
};

}  // namespace bs
