#pragma once
#include <SDL_events.h>

#include <string_view>
#include <vector>

#include "engine/app/PageStamps.h"
#include "engine/app/ServerTimeMap.h"

namespace bs {

// Times a window's input events to the instant they happened, not the frame that handles them,
// first on the performance counter, then on the engine's clock. Three ways (settings.eventTiming):
//  - Device ("device"): on X11 a key or button press takes the X server's own time of the press,
//    mapped onto the counter (ServerTimeMap), which also covers the presses that came while the
//    frame was busy; in a browser a key, touch or mouse press takes the browser event's own
//    timeStamp (PageStamps); every other event is timed as Pump times it.
//  - Pump ("pump"): while a frame waits for its turn SDL is pumped about every millisecond and
//    each new event stamped with the counter as it arrives.
//  - Frame ("frame"): as SDL times them, once a frame, for comparison.
// The frame about to run ends, on the engine's clock, at the counter's instant of its start: an
// event n seconds before that happened n seconds before the frame's end (within the frame).
//
//   EventClock events(EventClock::ParseMode(settings.eventTiming));
//   events.Enable();
//   events.Collect();                         // what came while the last frame was busy
//   events.StartFrame(counter, start, end);
//   events.Drain([&](const SDL_Event& e, double at) { ... });  // at: on the engine's clock
//   events.WaitUntil(nextFrame);               // collecting while the frame waits
class EventClock {
public:
    enum class Mode { Device, Pump, Frame };
    // "device", "pump" or "frame"; any other name (the settings refuse one) times as pump.
    static Mode ParseMode(std::string_view name);

    explicit EventClock(Mode mode) : mode(mode) {}
    Mode GetMode() const { return mode; }

    // Asks SDL for what the mode needs: the window system's own events for device.
    void Enable();
    // Moves every event SDL has into the pending list, each timed as the mode says.
    void Collect();
    // Waits until the counter reaches `until` seconds: collecting about every millisecond, or
    // (frame) asleep.
    void WaitUntil(double until);

    // The frame about to run starts at counterSeconds and steps the engine from engineStart to
    // engineEnd.
    void StartFrame(double counterSeconds, double engineStart, double engineEnd);
    // An instant on the counter as an instant of the running frame on the engine's clock.
    double EngineTime(double counterSeconds) const;
    // An instant of the running frame on the engine's clock as an instant on the counter.
    double CounterTime(double engineSeconds) const;
    // The present instant on the engine's clock while the frame whose time is unscaledTime runs:
    // it runs on past the frame's start while the frame is handled (InputSystem::SetClock).
    double Now(double unscaledTime) const;
    // Hands each pending event, with its instant on the engine's clock, to handle, in order of
    // arrival; the list is empty afterwards.
    template <class Handle>  // void(const SDL_Event& event, double at)
    void Drain(Handle&& handle) {
        for (const Pending& p : pending) handle(p.event, EngineTime(p.at));
        pending.clear();
    }
    size_t PendingCount() const { return pending.size(); }

    // The performance counter's value in seconds.
    static double CounterSeconds();
    // Sleeps until the counter reaches `until` seconds (at once when it has).
    static void SleepUntil(double until);

private:
    struct Pending {
        SDL_Event event;
        double at;  // seconds on the performance counter
    };

    Mode mode;
    std::vector<Pending> pending;
    ServerTimeMap serverTime;
    PageStamps pageStamps;
    double lastCollect = 0;  // counter seconds of the previous collection
    double pressAt = -1;     // the X server's instant of the press whose SDL event comes next
    ServerTimeMap::Kind pressKind = ServerTimeMap::Kind::Other;
    double frameCounter = 0;  // counter seconds at which the running frame ends on the engine's clock
    double frameStart = 0, frameEnd = 0;  // the running frame on the engine's clock
};

}  // namespace bs
