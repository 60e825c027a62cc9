#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/App.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ScrollView.h"

using namespace bs;

namespace {

// The process id keeps test processes that run at the same time out of each other's files;
// creating a directory that already exists is no error.
std::filesystem::path TempDir() {
    auto dir = std::filesystem::temp_directory_path() / ("bs-app-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

Settings Headless() {
    Settings s;
    s.headless = true;
    s.fps = 60;
    return s;
}

// A small window on SDL's dummy video driver: real events through the real loop, no display.
Settings SmallWindow(int fps) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    Settings s;
    s.windowWidth = 320;
    s.windowHeight = 180;
    s.fps = fps;
    return s;
}

// Quits the app in the given frame.
struct QuitAt : Behaviour {
    uint64_t frame = 0;
    int code = 0;
    void Update() override {
        // Quitting inside frame 7 lets that frame finish and starts no other, so the engine's
        // count ends at 7.
        if (GetEngine().time.frameCount == frame) App::Current()->Quit(code);
    }
};

TEST(App, HeadlessScreenshotWritesAPngOfTheCanvasAtTheGivenTime) {
    const auto path = TempDir() / "shot.png";
    // A picture left by an earlier run would let the checks pass without anything being written.
    std::filesystem::remove(path);
    Settings s = Headless();
    s.screenshot = path.string();
    s.screenshotAt = 0.5;
    s.windowWidth = 1920;
    s.windowHeight = 1080;
    App app(s);
    Engine engine;
    Node* n = engine.CreateNode("panel");
    n->size = {400, 200};
    n->AddBehaviour<Image>()->color = Color::Hex(0xFF3CAC);
    ASSERT_EQ(app.Run(engine), 0);
    // Exactly 30 frames of 1/60 s, whatever the machine's speed.
    EXPECT_EQ(engine.time.frameCount, 30u);
    EXPECT_NEAR(engine.time.unscaledTime, 0.5, 1e-9);
    // The headless audio followed the same clock.
    EXPECT_NEAR(app.Audio().StreamSeconds(), 0.5, 1e-3);
    EXPECT_EQ(app.Audio().CurrentMode(), AudioSystem::Mode::Headless);

    SDL_Surface* png = IMG_Load(path.string().c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 1920);
    EXPECT_EQ(png->h, 1080);
    // RGBA32 means the bytes R, G, B, A in memory on any machine, so the offsets below hold
    // whatever format the PNG was loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    // Rows are pitch bytes apart, which may be more than width * 4, so the row is found through
    // pitch and only the column through the 4 bytes of a pixel.
    const auto* centre = static_cast<const uint8_t*>(rgba->pixels) + 540 * rgba->pitch + 960 * 4;
    EXPECT_EQ(centre[0], 0xFF);
    EXPECT_EQ(centre[1], 0x3C);
    EXPECT_EQ(centre[2], 0xAC);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(png);
    std::filesystem::remove(path);
}

// --width and --height size the headless picture, letterboxed like a window of that size.
TEST(App, AHeadlessScreenshotHasTheSizeTheSettingsAsk) {
    // Two sizes with the canvas's 16:9 shape and a square one that needs bars; in all three the
    // panel covers the centre pixel, for example (400, 400) in the square.
    const std::pair<int, int> sizes[] = {{1280, 720}, {2560, 1440}, {800, 800}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const auto path = TempDir() / "sized.png";
        std::filesystem::remove(path);
        Settings s = Headless();
        s.screenshot = path.string();
        s.screenshotAt = 0.1;
        s.windowWidth = w;
        s.windowHeight = h;
        App app(s);
        Engine engine;
        Node* n = engine.CreateNode("panel");
        n->size = {400, 200};
        n->AddBehaviour<Image>()->color = Color::Hex(0xFF3CAC);
        ASSERT_EQ(app.Run(engine), 0);
        EXPECT_EQ(Screen::Width(), w);
        SDL_Surface* png = IMG_Load(path.string().c_str());
        ASSERT_NE(png, nullptr) << IMG_GetError();
        EXPECT_EQ(png->w, w);
        EXPECT_EQ(png->h, h);
        // The canvas's centre stays the picture's centre.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
        const auto* centre = static_cast<const uint8_t*>(rgba->pixels) + (h / 2) * rgba->pitch + (w / 2) * 4;
        EXPECT_EQ(centre[0], 0xFF);
        EXPECT_EQ(centre[1], 0x3C);
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(png);
        std::filesystem::remove(path);
    }
}

TEST(App, ScreenshotToAnUnwritablePlaceFailsWithTheReason) {
    Settings s = Headless();
    s.screenshot = "/nonexistent-dir/shot.png";
    App app(s);
    Engine engine;
    // Has to exist before Run, as it is there to catch the message logged during the run.
    Log::Capture log;
    EXPECT_NE(app.Run(engine), 0);
    EXPECT_TRUE(log.Contains("/nonexistent-dir/shot.png"));
}

TEST(App, QuitEndsTheLoopWithItsStatus) {
    Settings s = Headless();
    s.keyBack = {"Backspace"};
    App app(s);
    Engine engine;
    // An action the program binds before the loop starts is kept.
    InputSystem::Ensure(engine).Bind("jump", {"J"});
    auto* q = engine.CreateNode("quitter")->AddBehaviour<QuitAt>();
    q->frame = 7;
    q->code = 3;
    EXPECT_EQ(app.Run(engine), 3);
    EXPECT_EQ(engine.time.frameCount, 7u);
    EXPECT_EQ(App::Current(), nullptr);
    // The engine's key binding from the settings reached the input system.
    ASSERT_NE(InputSystem::Of(engine), nullptr);
    EXPECT_EQ(InputSystem::Of(engine)->KeysFor("back"), std::vector<std::string>{"Backspace"});
    EXPECT_EQ(InputSystem::Of(engine)->KeysFor("jump"), std::vector<std::string>{"J"});
    EXPECT_EQ(Screen::Width(), Headless().windowWidth);
}

TEST(App, HeadlessFpsSetsTheVirtualStep) {
    for (int fps : {30, 60, 144}) {
        Settings s = Headless();
        s.fps = fps;
        App app(s);
        Engine engine;
        double firstDelta = 0;
        // Called after each step, so the first call sees frame 1 complete. Quitting in the tenth
        // gives a total of 10 / fps, such as 0.0694 s at 144.
        app.afterStep = [&](Engine& e) {
            if (e.time.frameCount == 1) firstDelta = e.time.unscaledDeltaTime;
            if (e.time.frameCount == 10) app.Quit();
        };
        EXPECT_EQ(app.Run(engine), 0);
        EXPECT_NEAR(firstDelta, 1.0 / fps, 1e-6) << fps;
        EXPECT_NEAR(engine.time.unscaledTime, 10.0 / fps, 1e-9) << fps;
    }
}

// A host with a loop of its own (a browser's animation frames) drives the app: each call is one
// whole frame, the engine steps once; a quit ends the loop after its frame, and later calls step
// nothing.
TEST(App, AHostDrivesTheHeadlessLoopOneFrameAtATime) {
    App app(Headless());
    app.SetSleeping(false);
    Engine engine;
    auto* q = engine.CreateNode("quitter")->AddBehaviour<QuitAt>();
    q->frame = 6;
    q->code = 4;
    int steps = 0;
    app.afterStep = [&](Engine&) { ++steps; };
    EXPECT_EQ(App::Current(), nullptr);
    ASSERT_TRUE(app.Begin(engine));
    EXPECT_EQ(App::Current(), &app);
    EXPECT_EQ(InputSystem::Of(engine)->KeysFor("back"), std::vector<std::string>{"Escape"});
    for (uint64_t i = 1; i <= 5; ++i) {
        ASSERT_TRUE(app.Frame(engine)) << i;
        EXPECT_EQ(engine.time.frameCount, i);
        EXPECT_EQ(steps, static_cast<int>(i));
        EXPECT_NEAR(engine.time.unscaledTime, static_cast<double>(i) / 60, 1e-9);
        EXPECT_NEAR(app.Audio().StreamSeconds(), static_cast<double>(i) / 60, 1e-3);
    }
    EXPECT_FALSE(app.Frame(engine));  // the frame that quits still runs whole
    EXPECT_EQ(engine.time.frameCount, 6u);
    EXPECT_FALSE(app.Frame(engine));
    EXPECT_EQ(engine.time.frameCount, 6u);
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(app.Finish(), 4);
    EXPECT_EQ(App::Current(), nullptr);
    EXPECT_FALSE(app.Frame(engine));
    EXPECT_EQ(engine.time.frameCount, 6u);
}

// The same with a window: a window closed between two calls ends the loop on the next call,
// before that frame steps; the present statistics close the run in the log.
TEST(App, AHostDrivesTheWindowLoopUntilTheWindowCloses) {
    App app(SmallWindow(1000));
    app.SetSleeping(false);
    ASSERT_TRUE(app.Start());
    Engine engine;
    engine.CreateNode("panel")->AddBehaviour<Image>()->color = Color::Hex(0xFF3CAC);
    // The read-back BS_WINDOW_COMPARE asks for comes from the frame that reaches its time.
    const auto prefix = (TempDir() / "compare").string();
    ::setenv("BS_WINDOW_COMPARE", prefix.c_str(), 1);
    ::setenv("BS_WINDOW_COMPARE_AT", "0", 1);
    ASSERT_TRUE(app.Begin(engine));
    ::unsetenv("BS_WINDOW_COMPARE");
    ::unsetenv("BS_WINDOW_COMPARE_AT");
    for (uint64_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(app.Frame(engine));
        EXPECT_EQ(engine.time.frameCount, i);
    }
    for (const char* end : {"-plain.png", "-fast.png"}) {
        EXPECT_TRUE(std::filesystem::exists(prefix + end)) << end;
        std::filesystem::remove(prefix + end);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Log::Capture log;
    EXPECT_FALSE(app.Frame(engine));
    EXPECT_EQ(engine.time.frameCount, 3u);
    EXPECT_EQ(app.Finish(), 0);
    // Four frames begun, the last ended by the quit before its step.
    EXPECT_TRUE(log.Contains("4 frames in")) << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(App::Current(), nullptr);
}

// A window on SDL's dummy video driver: real events through the real loop, no display needed.
TEST(App, WindowEventsReachTheInputSystemInCanvasCoordinates) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    Settings s;
    s.windowWidth = 960;  // inside the dummy display's 1024x768
    s.windowHeight = 540;
    App app(s);
    ASSERT_TRUE(app.Start());
    ASSERT_NE(app.GetWindow(), nullptr);
    Engine engine;
    Node* n = engine.CreateNode("button");  // 100x100 at the canvas centre
    auto* button = n->AddBehaviour<Button>();
    int clicks = 0;
    PressEvent click;
    double frameStart = 0, frameEnd = 0;
    button->AddListener([&](const PressEvent& press) {
        ++clicks;
        click = press;
        frameEnd = engine.time.unscaledTime;
        frameStart = frameEnd - engine.time.unscaledDeltaTime;
    });
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    app.afterStep = [&](Engine& e) {
        SDL_Event ev{};
        if (e.time.frameCount == 2) {
            // The middle of a 960x540 window is the middle of the canvas...
            ev.type = SDL_MOUSEBUTTONDOWN;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.x = 480;
            ev.button.y = 270;
            ev.button.timestamp = SDL_GetTicks();
            push(ev);
            // ...and its corner is far from the button.
            ev.button.x = 10;
            ev.button.y = 10;
            push(ev);
        }
        if (e.time.frameCount == 4) {
            ev = {};
            ev.type = SDL_QUIT;
            push(ev);
        }
    };
    EXPECT_EQ(app.Run(engine), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(click.source, PressEvent::Source::Pointer);
    EXPECT_EQ(click.point, (Vec2{960, 540}));
    // The press is dated inside the frame that handled it, on the engine's clock.
    EXPECT_GE(click.time, frameStart - 1e-9);
    EXPECT_LE(click.time, frameEnd + 1e-9);
    EXPECT_EQ(Screen::Width(), 960);
    EXPECT_EQ(Screen::Height(), 540);
    EXPECT_LE(engine.time.frameCount, 4u);
}

// Two fingers on a touch screen: one holds a row of a list (a press that waits for its release),
// the other taps a button beside it. Each finger presses what it touches; the second neither
// cancels the first one's press nor is ended by the first one's release.
TEST(App, EachFingerPressesWhatItTouches) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    Settings s;
    s.windowWidth = 960;  // half the canvas: a window point is half its canvas point
    s.windowHeight = 540;
    App app(s);
    ASSERT_TRUE(app.Start());
    Engine engine;
    auto place = [](Node* n, Vec2 topLeft, Vec2 size) {
        n->anchorMin = n->anchorMax = {0, 0};
        n->pivot = {0, 0};
        n->anchoredPosition = topLeft;
        n->size = size;
        return n;
    };
    std::vector<std::string> pressed;
    Node* list = place(engine.CreateNode("list"), {0, 0}, {800, 1080});
    Node* content = place(list->CreateChild("content"), {0, 0}, {800, 1080});
    place(content->CreateChild("row"), {0, 0}, {800, 400})
        ->AddBehaviour<Button>()
        ->AddListener([&](const PressEvent& p) {
            pressed.push_back("row " + std::to_string(static_cast<int>(p.point.x)));
        });
    list->AddBehaviour<ScrollView>()->content = content;
    place(engine.CreateNode("beat"), {1200, 600}, {400, 400})
        ->AddBehaviour<Button>()
        ->AddListener([&](const PressEvent& p) {
            pressed.push_back("beat " + std::to_string(static_cast<int>(p.point.x)));
        });
    auto finger = [](Uint32 type, SDL_FingerID id, Vec2 canvas) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = canvas.x / 1920;
        e.tfinger.y = canvas.y / 1080;
        e.tfinger.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
    };
    std::vector<std::string> afterDowns;
    app.afterStep = [&](Engine& e) {
        if (e.time.frameCount == 2) {
            finger(SDL_FINGERDOWN, 7, {400, 200});   // on the row
            finger(SDL_FINGERDOWN, 9, {1400, 800});  // on the beat button
        }
        if (e.time.frameCount == 3) {
            afterDowns = pressed;
            finger(SDL_FINGERUP, 9, {1400, 800});
            finger(SDL_FINGERUP, 7, {400, 200});
        }
        if (e.time.frameCount == 5) app.Quit(0);
    };
    EXPECT_EQ(app.Run(engine), 0);
    // The beat goes down with its finger; the row, a list's, with its own finger's release.
    EXPECT_EQ(afterDowns, std::vector<std::string>{"beat 1400"});
    EXPECT_EQ(pressed, (std::vector<std::string>{"beat 1400", "row 400"}));
}

TEST(App, MissingFontStopsTheStartWithTheFileNamed) {
    ::setenv("BS_FONT_TITLE", "/nonexistent/LeagueSpartan-Bold.otf", 1);
    Log::Capture log;
    App app(Headless());
    Engine engine;
    // EXPECT rather than ASSERT from here on: a failure must not return early and leave the bad
    // font path in the environment for later tests.
    EXPECT_FALSE(app.Start());
    EXPECT_NE(app.Run(engine), 0);
    EXPECT_EQ(engine.time.frameCount, 0u);
    ::unsetenv("BS_FONT_TITLE");
    EXPECT_TRUE(log.Contains("/nonexistent/LeagueSpartan-Bold.otf"));
}

}  // namespace

// Key presses pushed into SDL's queue from another thread at random instants, between and
// during frames of a 10 fps window: each is judged at the instant it was pushed, not at the
// frame that handles it (which would be 50 ms late on average).
TEST(App, WindowedPressesAreTimedWhenTheyArriveNotWhenTheFrameHandlesThem) {
    App app(SmallWindow(10));
    ASSERT_TRUE(app.Start());
    Engine engine;
    Node* n = engine.CreateNode("beat");
    auto* button = n->AddBehaviour<Button>();
    button->keyAction = "beat";
    InputSystem& input = InputSystem::Ensure(engine);
    input.Bind("beat", {"Space"});  // the program's action, bound before its loop
    std::vector<double> judged;     // on the performance counter
    int keyPresses = 0;
    button->AddListener([&](const PressEvent& press) {
        keyPresses += press.source == PressEvent::Source::Key && press.key == "Space";
        judged.push_back(App::CounterSeconds() - (input.ClockNow() - press.time));
    });
    constexpr int presses = 20;
    std::vector<double> sent;
    std::atomic<bool> started{false}, done{false};
    app.afterStep = [&](Engine&) {
        started = true;
        if (done) app.Quit(0);
    };
    std::thread sender([&] {
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::mt19937 random(3);
        std::uniform_real_distribution<double> gap(0.02, 0.09);
        for (int i = 0; i < presses; ++i) {
            std::this_thread::sleep_for(std::chrono::duration<double>(gap(random)));
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_SPACE;
            e.key.keysym.scancode = SDL_SCANCODE_SPACE;
            e.key.timestamp = SDL_GetTicks();
            SDL_PushEvent(&e);
            sent.push_back(App::CounterSeconds());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        done = true;
    });
    EXPECT_EQ(app.Run(engine), 0);
    sender.join();
    ASSERT_EQ(judged.size(), sent.size());
    EXPECT_EQ(keyPresses, presses);
    std::vector<double> errors;
    for (size_t i = 0; i < sent.size(); ++i) errors.push_back(std::fabs(judged[i] - sent[i]));
    std::sort(errors.begin(), errors.end());
    // Generous for a loaded machine; judging at the frame gives a median near 50 ms.
    EXPECT_LT(errors[errors.size() / 2], 0.005);
    EXPECT_LT(errors.back(), 0.04);
}

namespace {

TEST(Window, FitInsideKeepsTheShapeAndLeavesASizeThatFitsAlone) {
    struct Case {
        int w, h, maxW, maxH, fitW, fitH;
    };
    const Case cases[] = {
        {1280, 720, 1280, 720, 1280, 720},   // exactly the display
        {2560, 1440, 1280, 720, 1280, 720},  // larger both ways, same shape
        {1920, 1080, 1280, 680, 1208, 680},  // a desktop panel takes 40 rows
        {1600, 900, 1000, 2000, 1000, 562},  // too wide only
        {800, 800, 1024, 768, 768, 768},     // too tall only
        {640, 360, 1024, 768, 640, 360},     // fits
        {4000, 2000, 0, 0, 4000, 2000},      // the display is not known
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        Window::FitInside(w, h, c.maxW, c.maxH);
        EXPECT_EQ(w, c.fitW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(h, c.fitH) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
    }
}

// SDL's dummy display is 1024x768: a size saved on a larger display opens at the largest of its
// shape that fits, and says so; F11 takes the window into fullscreen and back to that size.
TEST(App, ASavedWindowLargerThanTheDisplayOpensClampedAndF11GoesInAndOut) {
    Log::Capture log;
    Settings s = SmallWindow(60);
    s.windowWidth = 2560;
    s.windowHeight = 1440;
    App app(s);
    ASSERT_TRUE(app.Start());
    int usableW = 0, usableH = 0;
    ASSERT_TRUE(app.UsableDisplaySize(usableW, usableH));
    EXPECT_EQ(usableW, 1024);
    EXPECT_EQ(usableH, 768);
    int w = 0, h = 0;
    SDL_GetWindowSize(app.GetWindow()->Sdl(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 576);
    EXPECT_EQ(app.GetSettings().windowWidth, 1024);
    EXPECT_EQ(app.GetSettings().windowHeight, 576);
    EXPECT_TRUE(log.Contains(
        "the window size 2560x1440 does not fit the display (usable 1024x768): it opens at 1024x576"))
        << ::testing::PrintToString(log.Lines());

    Engine engine;
    std::vector<bool> fullscreen;
    app.afterStep = [&](Engine& e) {
        fullscreen.push_back(app.GetWindow()->IsFullscreen());
        if (e.time.frameCount == 2 || e.time.frameCount == 4) {
            SDL_Event ev{};
            ev.type = SDL_KEYDOWN;
            ev.key.keysym.sym = SDLK_F11;
            ev.key.keysym.scancode = SDL_SCANCODE_F11;
            SDL_PushEvent(&ev);
        }
        if (e.time.frameCount == 6) app.Quit(0);
    };
    EXPECT_EQ(app.Run(engine), 0);
    EXPECT_EQ(fullscreen, (std::vector<bool>{false, false, true, true, false, false}));
    SDL_GetWindowSize(app.GetWindow()->Sdl(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 576);
}

}  // namespace
