#include "engine/app/App.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "engine/app/Page.h"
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
}

App* App::Current() {
    return current;
}

App::App(Settings s)
    : settings(std::move(s)), events(EventClock::ParseMode(settings.eventTiming)), pacer(settings) {}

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

namespace {
FontCache::Files FilesWith(const std::vector<std::string>& fallbacks) {
    FontCache::Files files = FontCache::DefaultFiles();
    files.fallbacks = fallbacks;
    return files;
}
}  // namespace

FontCache& App::Fonts() {
    if (!fonts) fonts = std::make_unique<FontCache>(FilesWith(fallbackFonts));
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
        fonts = std::make_unique<FontCache>(FilesWith(fallbackFonts));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (!settings.headless) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return fail(std::string("SDL video does not start: ") + SDL_GetError());
        sdlVideo = true;
        // A size saved on a larger display would open partly off this one, with no way to reach
        // its corners: it opens at the largest of its shape that fits.
#ifndef __EMSCRIPTEN__  // a page's canvas takes the page's size, whatever the settings say
        int usableW = 0, usableH = 0;
        if (Window::UsableSize(0, usableW, usableH)) {
            int w = settings.windowWidth, h = settings.windowHeight;
            Window::FitInside(w, h, usableW, usableH);
            if (w != settings.windowWidth || h != settings.windowHeight) {
                Log::Warn("the window size {}x{} does not fit the display (usable {}x{}): it opens at {}x{}",
                          settings.windowWidth, settings.windowHeight, usableW, usableH, w, h);
                settings.windowWidth = w;
                settings.windowHeight = h;
            }
        }
#endif
        try {
            window = std::make_unique<Window>(Window::Options{"beatstage", settings.windowWidth,
                                                              settings.windowHeight, settings.fullscreen});
        } catch (const std::exception& e) {
            return fail(e.what());
        }
        renderer = std::make_unique<Renderer>(window->Renderer(), *fonts);
        // BS_RENDER_COVERAGE=1: the closing log line is followed by the pixels each layer covered.
        if (const char* c = std::getenv("BS_RENDER_COVERAGE"); c && *c && *c != '0')
            renderer->CountCoverage(true);
        // SDL turns text input on by default; it is on only while a text field has the focus.
        SDL_StopTextInput();
        int w = 0, h = 0;
        window->OutputSize(w, h);
        Log::Info("window {}x{} ({} video, {} renderer{}, display {} Hz)", w, h, SDL_GetCurrentVideoDriver(),
                  window->RendererName(), window->HasVsync() ? ", vsync" : "", window->RefreshRate());
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy")
            Log::Warn(
                "there is no display ({} video): the window shows nowhere; run the game on a desktop, "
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
    window->SetFullscreen(fullscreen);
    if (!fullscreen) SDL_SetWindowSize(window->Sdl(), width, height);
}

bool App::UsableDisplaySize(int& width, int& height) const {
    if (!sdlVideo) return false;
    return Window::UsableSize(window ? window->Display() : 0, width, height);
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

void App::DeliverEvents(InputSystem& input) {
    int ow = 1, oh = 1;
    window->OutputSize(ow, oh);
    const RendererView view = RendererView::Fit(ow, oh);
    auto canvas = [&](int x, int y) {
        return view.OutputToCanvas(window->WindowToOutput({static_cast<float>(x), static_cast<float>(y)}));
    };
    events.Drain([&](const SDL_Event& e, double at) {
        switch (e.type) {
            case SDL_QUIT:
                Quit(0);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    input.QueueFocusLost(at);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                input.QueueFocusLost(at);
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
                    const Vec2 c = canvas(e.button.x, e.button.y);
                    input.QueuePointerDown(c.x, c.y, at);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 c = canvas(e.button.x, e.button.y);
                    input.QueuePointerUp(c.x, c.y, at);
                }
                break;
            case SDL_MOUSEMOTION:
                // Only a held button drags a list; a hovering mouse moves nothing.
                if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 c = canvas(e.motion.x, e.motion.y);
                    input.QueuePointerMove(c.x, c.y, at);
                }
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID && e.wheel.y != 0) {
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    const Vec2 c = canvas(mx, my);
                    const float notches = static_cast<float>(
                        e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                    input.QueueWheel(c.x, c.y, notches, at);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Each finger is its own pointer: two fingers press two buttons at once.
                const Vec2 c = view.OutputToCanvas(
                    {e.tfinger.x * static_cast<float>(ow), e.tfinger.y * static_cast<float>(oh)});
                const InputSystem::PointerId finger = e.tfinger.fingerId;
                if (e.type == SDL_FINGERDOWN)
                    input.QueuePointerDown(c.x, c.y, at, finger);
                else if (e.type == SDL_FINGERMOTION)
                    input.QueuePointerMove(c.x, c.y, at, finger);
                else
                    input.QueuePointerUp(c.x, c.y, at, finger);
                break;
            }
            case SDL_KEYDOWN: {
                const char* name = SDL_GetKeyName(e.key.keysym.sym);
                if (!e.key.repeat && IsFullscreenKey(name)) {
                    if (!Page::TogglesFullscreen()) window->ToggleFullscreen();
                    break;
                }
                // Held keys repeat only into a text field (Backspace); a held arrow is one press.
                if (e.key.repeat && !input.WantsTextInput()) break;
                input.QueueKeyDown(std::string_view(name), at);
                break;
            }
            case SDL_TEXTINPUT:
                input.QueueTextInput(e.text.text, at);
                break;
            default:
                break;
        }
    });
}

void App::CompareWindowShortcuts(const Engine& engine, const std::string& prefix) {
    int w = 0, h = 0;
    window->OutputSize(w, h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    for (bool fast : {false, true}) {
        renderer->UseWindowShortcuts(fast);
        renderer->DrawFrame(engine);
        SDL_RenderFlush(window->Renderer());
        const std::string path = prefix + (fast ? "-fast.png" : "-plain.png");
        if (SDL_RenderReadPixels(window->Renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) ==
                0 &&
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
    if (!Begin(engine)) return 1;
    while (Frame(engine)) {
    }
    return Finish();
}

void App::BindKeys(InputSystem& input) {
    // The engine's own action; the program binds its actions before the loop starts.
    input.Bind("back", settings.keyBack);
}

bool App::Begin(Engine& engine) {
    if (!Start()) return false;
    outer = current;
    current = this;
    running = looping = true;
    quitRequested = false;
    exitCode = 0;
    textInputOn = false;
    inputSystem = &InputSystem::Ensure(engine);
    BindKeys(*inputSystem);
    Page::SetFullscreenKeys(settings.keyFullscreen);
    if (settings.headless) {
        pacer.Begin(false, EventClock::SleepUntil);
    } else {
        // SDL's software renderer and a virtual display claim vsync but present at once, so the
        // frame cap paces them.
        const bool vsync = window->HasVsync() && window->RendererName() != "software";
        pacer.Begin(vsync, [this](double until) { events.WaitUntil(until); });
        events.Enable();
        inputSystem->SetClock([this, &engine] { return events.Now(engine.time.unscaledTime); });
    }
    stats.Begin(!settings.headless);
    return true;
}

bool App::Frame(Engine& engine) {
    if (!looping || quitRequested) return looping = false;
    const double dt = settings.headless ? StartHeadlessFrame() : StartWindowFrame(engine);
    if (quitRequested) return looping = false;

    engine.Step(dt);
    if (afterStep) afterStep(engine);

    if (pacer.ScreenshotDue(engine.time.unscaledTime)) {
        exitCode = SaveScreenshot(engine, settings.screenshot) ? 0 : 1;
        return looping = false;
    }
    if (!settings.headless) PresentWindowFrame(engine);
    pacer.EndFrame();
    return looping = !quitRequested;
}

double App::StartHeadlessFrame() {
    const double dt = pacer.StartFrame();
    // The headless frame is the screenshot's frame: --width by --height.
    Screen::SetWindowSize(settings.windowWidth, settings.windowHeight);
    audio->Advance(dt);
    return dt;
}

double App::StartWindowFrame(Engine& engine) {
    // What came while the last frame was busy, then the frame's instant.
    events.Collect();
    const double dt = pacer.StartFrame();
    const double start = engine.time.unscaledTime;
    events.StartFrame(pacer.FrameStartCounter(), start, start + dt);
    DeliverEvents(*inputSystem);
    // A browser: what was typed into the page's text box, which a phone's keyboard fills.
    if (std::string typed = Page::Typed(); !typed.empty() && inputSystem->WantsTextInput())
        Page::Deliver(typed, *inputSystem, start + dt);
    Page::FollowSize(window->Renderer());
    int w = 0, h = 0;
    window->OutputSize(w, h);
    Screen::SetWindowSize(w, h);
    return dt;
}

void App::PresentWindowFrame(Engine& engine) {
    if (stats.ReadBackDue(engine.time.unscaledTime)) CompareWindowShortcuts(engine, stats.ReadBackPrefix());
    renderer->DrawFrame(engine);
    SDL_RenderPresent(window->Renderer());
    stats.Presented(CounterSeconds());
    if (inputSystem->WantsTextInput() != textInputOn) {
        textInputOn = !textInputOn;
        textInputOn ? SDL_StartTextInput() : SDL_StopTextInput();
        Page::WantKeyboard(textInputOn);
    }
    if (!latencyKnown) {
        // The page's audio reports its latency once it plays (after the player's first touch).
        const double latency = Page::AudioOutputLatency();
        if (latency >= 0) {
            latencyKnown = true;
            audio->SetOutputLatency(latency);
            Log::Info("audio output latency {:.1f} ms", latency * 1000);
        }
    }
}

int App::Finish() {
    if (!running) return startFailed ? 1 : exitCode;
    running = looping = false;
    if (!settings.headless) inputSystem->SetClock({});
    inputSystem = nullptr;
    current = outer;
    // How smooth the run was, for whoever reads the log.
    if (!settings.headless) stats.Report(pacer.Frames(), pacer.SecondsSinceBegin(), *window, *renderer);
    return exitCode;
}

}  // namespace bs
