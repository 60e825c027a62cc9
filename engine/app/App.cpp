#include "engine/app/App.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/render/FontCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererSurface.h"
#include "engine/render/RendererView.h"
#include "engine/render/Window.h"
#include "engine/ui/Screen.h"

namespace bs {

namespace {
App* current = nullptr;
// Frame times kept for the closing log line: hours of play at 144 Hz.
constexpr size_t kMaxFrameSamples = size_t{1} << 20;
}

App* App::Current() {
    return current;
}

App::App(Settings s) : settings(std::move(s)) {}

App::~App() {
    renderer.reset();
    window.reset();
    audio.reset();
    fonts.reset();
    if (sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (current == this) current = nullptr;
}

AudioSystem& App::Audio() {
    if (!audio)
        audio = std::make_unique<AudioSystem>(
            settings.headless ? AudioSystem::Mode::Headless : AudioSystem::Mode::Device,
            [](const std::string& line) { Log::Info("{}", line); });
    return *audio;
}

FontCache& App::Fonts() {
    if (!fonts) fonts = std::make_unique<FontCache>();
    return *fonts;
}

bool App::Start() {
    if (started) return !startFailed;
    started = true;
    auto fail = [this](const std::string& why) {
        Log::Error("cannot start: {}", why);
        startFailed = true;
        return false;
    };
    // Nothing may look for a display when headless, not even a library we call.
    if (settings.headless) SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    try {
        fonts = std::make_unique<FontCache>();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (!settings.headless) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return fail(std::string("SDL video does not start: ") + SDL_GetError());
        sdlVideo = true;
        try {
            window = std::make_unique<Window>(Window::Options{"beatstage", settings.windowWidth,
                                                              settings.windowHeight, settings.fullscreen});
        } catch (const std::exception& e) {
            return fail(e.what());
        }
        renderer = std::make_unique<Renderer>(window->Renderer(), *fonts);
        // BS_RENDER_COVERAGE=1: the closing log line is followed by the pixels each layer covered.
        if (const char* c = std::getenv("BS_RENDER_COVERAGE"); c && *c && *c != '0') renderer->CountCoverage(true);
        // SDL turns text input on by default; it is on only while a text field has the focus.
        SDL_StopTextInput();
        int w = 0, h = 0;
        window->OutputSize(w, h);
        Log::Info("window {}x{} ({} video, {} renderer{}, display {} Hz)", w, h, SDL_GetCurrentVideoDriver(),
                  window->RendererName(), window->HasVsync() ? ", vsync" : "", window->RefreshRate());
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy")
            Log::Warn("there is no display ({} video): the window shows nowhere; run the game on a desktop, "
                      "under xvfb-run, or with --headless",
                      driver);
    }
    Audio();
    return true;
}

void App::ApplyWindow(bool fullscreen, int width, int height) {
    settings.fullscreen = fullscreen;
    settings.windowWidth = width;
    settings.windowHeight = height;
    if (!window) return;
    if (window->IsFullscreen() != fullscreen) window->ToggleFullscreen();
    if (!fullscreen) SDL_SetWindowSize(window->Sdl(), width, height);
}

void App::Quit(int code) {
    quitRequested = true;
    exitCode = code;
}

bool App::IsFullscreenKey(const char* keyName) const {
    for (const auto& k : settings.keyFullscreen)
        if (SDL_strcasecmp(k.c_str(), keyName) == 0) return true;
    return false;
}

double App::CounterSeconds() {
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

void App::CollectEvents() {
    SDL_PumpEvents();
    const double now = CounterSeconds();
    // An event that arrived since the last look came in the middle of that gap on average;
    // while the frame waits the gap is about a millisecond.
    const double arrived = lastCollect > 0 ? 0.5 * (lastCollect + now) : now;
    lastCollect = now;
    const bool onFrame = settings.eventTiming == "frame";
    const bool device = settings.eventTiming == "device";
    const uint32_t ticks = SDL_GetTicks();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (e.type == SDL_SYSWMEVENT) {
            uint32_t serverMs = 0;
            ServerTimeMap::Kind kind = ServerTimeMap::Kind::Other;
            // Every timed X event teaches the map; a press also times the SDL event after it.
            if (device && ServerTimeMap::TimeOf(e, serverMs, kind)) {
                // A server on this machine stamps with its monotonic clock (steady_clock here).
                const double monotonic =
                    std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
                serverTime.SuggestOffset(CounterSeconds() - monotonic);
                const double at = serverTime.Map(serverMs, now);
                if (kind != ServerTimeMap::Kind::Other) {
                    pressAt = at;
                    pressKind = kind;
                }
            }
            continue;
        }
        double at = arrived;
        if (onFrame) {
            // SDL's own stamp: milliseconds when it pumped the event, once a frame.
            at = now - static_cast<double>(static_cast<int32_t>(ticks - e.common.timestamp)) / 1000.0;
        } else if (pressAt >= 0) {
            // The SDL event the press became takes its time: a key's down, a button's down.
            const bool key = pressKind == ServerTimeMap::Kind::Key;
            if ((key && e.type == SDL_KEYDOWN) || (!key && e.type == SDL_MOUSEBUTTONDOWN)) {
                at = pressAt;
                pressAt = -1;
            }
        }
        pending.push_back({e, at});
    }
}

void App::WaitCollecting(double until) {
    if (settings.eventTiming == "frame") {
        const double left = until - CounterSeconds();
        if (left > 0) SDL_Delay(static_cast<Uint32>(left * 1000.0));
        return;
    }
    for (;;) {
        CollectEvents();
        const double left = until - CounterSeconds();
        if (left <= 0) return;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.001)));
    }
}

void App::DeliverEvents(InputSystem& input, double frameStart, double frameEnd, double frameAt) {
    // The frame about to run ends at frameAt on the counter, so an event n seconds before that
    // happened n seconds before the frame's end on the engine's clock.
    auto when = [&](double at) { return std::clamp(frameEnd - (frameAt - at), frameStart, frameEnd); };
    int ow = 1, oh = 1;
    window->OutputSize(ow, oh);
    const RendererView view = RendererView::Fit(ow, oh);
    for (const Pending& p : pending) {
        const SDL_Event& e = p.event;
        switch (e.type) {
            case SDL_QUIT:
                Quit(0);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    input.QueueFocusLost(when(p.at));
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                input.QueueFocusLost(when(p.at));
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // Some drivers lose what render targets hold, or every texture, on a mode change
                // or a device loss: drawn again from what we keep.
                if (renderer) renderer->ContentsLost(e.type == SDL_RENDER_DEVICE_RESET);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Touches arrive as finger events too; their copies as mouse events would press twice.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 c = view.OutputToCanvas(window->WindowToOutput(
                        {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
                    input.QueuePointerDown(c.x, c.y, when(p.at));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 c = view.OutputToCanvas(window->WindowToOutput(
                        {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
                    input.QueuePointerUp(c.x, c.y, when(p.at));
                }
                break;
            case SDL_MOUSEMOTION:
                // Only a held button drags a list; a hovering mouse moves nothing.
                if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 c = view.OutputToCanvas(window->WindowToOutput(
                        {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
                    input.QueuePointerMove(c.x, c.y, when(p.at));
                }
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID && e.wheel.y != 0) {
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    const Vec2 c = view.OutputToCanvas(
                        window->WindowToOutput({static_cast<float>(mx), static_cast<float>(my)}));
                    const float notches = static_cast<float>(
                        e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                    input.QueueWheel(c.x, c.y, notches, when(p.at));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const Vec2 c = view.OutputToCanvas(
                    {e.tfinger.x * static_cast<float>(ow), e.tfinger.y * static_cast<float>(oh)});
                const double at = when(p.at);
                if (e.type == SDL_FINGERDOWN)
                    input.QueuePointerDown(c.x, c.y, at);
                else if (e.type == SDL_FINGERMOTION)
                    input.QueuePointerMove(c.x, c.y, at);
                else
                    input.QueuePointerUp(c.x, c.y, at);
                break;
            }
            case SDL_KEYDOWN: {
                const char* name = SDL_GetKeyName(e.key.keysym.sym);
                if (!e.key.repeat && IsFullscreenKey(name)) {
                    window->ToggleFullscreen();
                    break;
                }
                // Held keys repeat only into a text field (Backspace); a held arrow is one press.
                if (e.key.repeat && !input.WantsTextInput()) break;
                input.QueueKeyDown(std::string_view(name), when(p.at));
                break;
            }
            case SDL_TEXTINPUT:
                input.QueueTextInput(e.text.text, when(p.at));
                break;
            default:
                break;
        }
    }
    pending.clear();
}

void App::CompareWindowShortcuts(const Engine& engine) {
    int w = 0, h = 0;
    window->OutputSize(w, h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    for (bool fast : {false, true}) {
        renderer->UseWindowShortcuts(fast);
        renderer->DrawFrame(engine);
        SDL_RenderFlush(window->Renderer());
        const std::string path = comparePrefix + (fast ? "-fast.png" : "-plain.png");
        if (SDL_RenderReadPixels(window->Renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0 &&
            IMG_SavePNG(s, path.c_str()) == 0)
            Log::Info("window frame of {:.3f} s read back into {}", engine.time.unscaledTime, path);
        else
            Log::Error("cannot read the window back into {}: {}", path, SDL_GetError());
    }
    SDL_FreeSurface(s);
}

bool App::SaveScreenshot(const Engine& engine, const std::string& path) {
    if (!fonts) return false;
    try {
        int w = settings.windowWidth, h = settings.windowHeight;
        // Windowed, the picture is what the window shows; headless, the size asked for.
        if (window) window->OutputSize(w, h);
        RendererSurface frame(std::max(1, w), std::max(1, h), *fonts);
        frame.Render(engine);
        std::string error;
        if (!frame.SavePng(path, error)) {
            Log::Error("{}", error);
            return false;
        }
    } catch (const std::exception& e) {
        Log::Error("cannot render the screenshot: {}", e.what());
        return false;
    }
    Log::Info("screenshot of {:.3f} s written to {}", engine.time.unscaledTime, path);
    return true;
}

int App::Run(Engine& engine) {
    if (!Start()) return 1;
    App* saved = current;
    current = this;
    quitRequested = false;
    exitCode = 0;

    // The engine's own action; the program binds its actions before the loop starts.
    InputSystem& input = InputSystem::Ensure(engine);
    input.Bind("back", settings.keyBack);

    const bool headless = settings.headless;
    const bool shooting = !settings.screenshot.empty();
    const double fixedStep = 1.0 / std::max(1, settings.fps);
    double last = CounterSeconds();
    bool textInputOn = false;
    // Windowed frames run at most fps a second (the frame cap). A present that waits for the
    // display (vsync) leaves less or nothing to wait for; SDL's software renderer and a virtual
    // display claim vsync but present at once, so the cap paces them.
    const bool vsync = window && window->HasVsync() && window->RendererName() != "software";
    const double frameCap = fixedStep;
    const double runStart = last;
    uint64_t frames = 0;
    if (!headless) {
        // The X server's times of presses come with its events; SDL passes them on only when asked.
        if (settings.eventTiming == "device") SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        input.SetClock([this, &engine] { return engine.time.unscaledTime + (CounterSeconds() - frameCounter); });
    }
    // BS_WINDOW_COMPARE=PREFIX (at BS_WINDOW_COMPARE_AT seconds): one frame drawn with and
    // without the renderer's window shortcuts, read back as PREFIX-plain.png and PREFIX-fast.png.
    double compareAt = -1;
    if (const char* c = std::getenv("BS_WINDOW_COMPARE"); window && c && *c) {
        comparePrefix = c;
        const char* at = std::getenv("BS_WINDOW_COMPARE_AT");
        compareAt = at ? std::atof(at) : 0;
    }
    // From one present to the next, for the closing log line's percentiles.
    std::vector<float> presentMs;
    double lastPresent = 0;

    while (!quitRequested) {
        ++frames;
        double dt = fixedStep;
        if (!headless) {
            // What came while the last frame was busy, then the frame's instant.
            CollectEvents();
            const double frameStartCounter = CounterSeconds();
            dt = std::clamp(frameStartCounter - last, 0.0, kMaxFrameSeconds);
            last = frameStartCounter;
            frameCounter = frameStartCounter;
            const double start = engine.time.unscaledTime;
            DeliverEvents(input, start, start + dt, frameStartCounter);
            if (quitRequested) break;
            int w = 0, h = 0;
            window->OutputSize(w, h);
            Screen::SetWindowSize(w, h);
        } else {
            // The headless frame is the screenshot's frame: --width by --height.
            Screen::SetWindowSize(settings.windowWidth, settings.windowHeight);
            audio->Advance(dt);
        }

        engine.Step(dt);
        if (afterStep) afterStep(engine);

        // A millionth of a second forgives the rounding of summed frame times.
        if (shooting && engine.time.unscaledTime + 1e-6 >= settings.screenshotAt) {
            exitCode = SaveScreenshot(engine, settings.screenshot) ? 0 : 1;
            break;
        }
        if (headless) {
            // A paced headless run keeps its virtual clock in step with the wall clock (at pace
            // game seconds a second), so a match against another client, whose messages come in
            // real time, plays as it would in a window.
            if (settings.pace > 0) {
                const double due = static_cast<double>(frames) * fixedStep / settings.pace;
                const double now = CounterSeconds() - runStart;
                if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000.0));
            }
            continue;
        }

        if (compareAt >= 0 && engine.time.unscaledTime >= compareAt) {
            CompareWindowShortcuts(engine);
            compareAt = -1;
        }
        renderer->DrawFrame(engine);
        SDL_RenderPresent(window->Renderer());
        const double presented = CounterSeconds();
        if (lastPresent > 0 && presentMs.size() < kMaxFrameSamples)
            presentMs.push_back(static_cast<float>((presented - lastPresent) * 1000.0));
        lastPresent = presented;
        if (input.WantsTextInput() != textInputOn) {
            textInputOn = !textInputOn;
            textInputOn ? SDL_StartTextInput() : SDL_StopTextInput();
        }
        const double spent = CounterSeconds() - last;
        if (spent < frameCap * (vsync ? 0.9 : 1.0)) WaitCollecting(last + frameCap);
    }
    if (!headless) input.SetClock({});
    current = saved;
    // How smooth the run was, for whoever reads the log.
    const double seconds = CounterSeconds() - runStart;
    if (!headless && seconds > 0) {
        auto at = [&presentMs](double q) {
            if (presentMs.empty()) return 0.0f;
            const size_t i = std::min(presentMs.size() - 1, static_cast<size_t>(q * static_cast<double>(presentMs.size())));
            std::nth_element(presentMs.begin(), presentMs.begin() + static_cast<std::ptrdiff_t>(i), presentMs.end());
            return presentMs[i];
        };
        const float p50 = at(0.5), p99 = at(0.99), max = at(1.0);
        Log::Info("{} frames in {:.1f} s: {:.1f} frames a second ({} renderer); frame p50 {:.2f} ms, p99 {:.2f} ms, "
                  "max {:.2f} ms",
                  frames, seconds, static_cast<double>(frames) / seconds, window->RendererName(), p50, p99, max);
        int ow = 1, oh = 1;
        window->OutputSize(ow, oh);
        for (const auto& c : renderer->CoverageByLayer())
            Log::Info("{}", c.PerFrame(static_cast<long>(frames), static_cast<double>(ow) * oh));
    }
    return exitCode;
}

}  // namespace bs
