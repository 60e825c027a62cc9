#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/EventClock.h"

using namespace bs;

namespace {

TEST(EventClock, TheSettingsNamesAreTheModes) {
    struct Case {
        const char* name;
        EventClock::Mode mode;
    };
    for (const Case c : {Case{"device", EventClock::Mode::Device}, Case{"pump", EventClock::Mode::Pump},
                         Case{"frame", EventClock::Mode::Frame}}) {
        EXPECT_EQ(EventClock::ParseMode(c.name), c.mode) << c.name;
        EXPECT_EQ(EventClock(EventClock::ParseMode(c.name)).GetMode(), c.mode) << c.name;
    }
}

// The frame about to run starts at counter 50 s and steps the engine from 2.000 to 2.016: an
// event 6 ms before the frame's start happened 6 ms before its end; what lies outside the frame
// is held to its ends.
TEST(EventClock, CounterInstantsMapOntoTheRunningFrame) {
    EventClock clock(EventClock::Mode::Pump);
    clock.StartFrame(50.0, 2.0, 2.016);
    struct Case {
        double counter;
        double engine;
    };
    for (const Case c :
         {Case{50.0, 2.016}, Case{49.994, 2.010}, Case{49.984, 2.0}, Case{49.0, 2.0}, Case{50.5, 2.016}}) {
        EXPECT_NEAR(clock.EngineTime(c.counter), c.engine, 1e-9) << c.counter;
    }
    // Within the frame the way back gives the counter's instant again (the input benchmarks log
    // a press's instant on the counter).
    for (const double counter : {50.0, 49.994, 49.984})
        EXPECT_NEAR(clock.CounterTime(clock.EngineTime(counter)), counter, 1e-9) << counter;
    // The present instant runs on from the frame's time as the counter does.
    const double counter = EventClock::CounterSeconds();
    clock.StartFrame(counter, 2.0, 2.016);
    const double now = clock.Now(2.016);
    EXPECT_GE(now, 2.016);
    EXPECT_LE(now - 2.016, EventClock::CounterSeconds() - counter);
}

// Real events through SDL's queue (the dummy video driver): each way of timing hands every event
// over once, in the order it came, dated within the frame.
TEST(EventClock, CollectedEventsAreDrainedOnceInOrderWithinTheFrame) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    for (auto mode : {EventClock::Mode::Device, EventClock::Mode::Pump, EventClock::Mode::Frame}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EventClock clock(mode);
        clock.Enable();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (SDL_Keycode key : {SDLK_a, SDLK_b, SDLK_c}) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = key;
            SDL_PushEvent(&e);
        }
        clock.Collect();
        EXPECT_EQ(clock.PendingCount(), 3u);
        clock.StartFrame(EventClock::CounterSeconds(), 1.0, 1.1);
        std::vector<SDL_Keycode> keys;
        clock.Drain([&](const SDL_Event& e, double at) {
            keys.push_back(e.key.keysym.sym);
            EXPECT_GE(at, 1.0);
            EXPECT_LE(at, 1.1);
        });
        EXPECT_EQ(keys, (std::vector<SDL_Keycode>{SDLK_a, SDLK_b, SDLK_c}));
        EXPECT_EQ(clock.PendingCount(), 0u);
        clock.Drain([&](const SDL_Event&, double) { ADD_FAILURE() << "drained twice"; });
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace
