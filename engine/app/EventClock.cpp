#include "engine/app/EventClock.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Log.h"

namespace bs {

EventClock::Mode EventClock::ParseMode(std::string_view name) {
    if (name == "device") return Mode::Device;
    if (name == "frame") return Mode::Frame;
    return Mode::Pump;
}

double EventClock::CounterSeconds() {
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

void EventClock::SleepUntil(double until) {
    const double left = until - CounterSeconds();
    if (left > 0) SDL_Delay(static_cast<Uint32>(left * 1000.0));
}

void EventClock::Enable() {
    // The X server's times of presses come with its events; SDL passes them on only when asked.
    if (mode == Mode::Device) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void EventClock::Collect() {
    SDL_PumpEvents();
    const double now = CounterSeconds();
    // An event that arrived since the last look came in the middle of that gap on average;
    // while the frame waits the gap is about a millisecond.
    const double arrived = lastCollect > 0 ? 0.5 * (lastCollect + now) : now;
    lastCollect = now;
    const uint32_t ticks = SDL_GetTicks();
    if (mode == Mode::Device) pageStamps.Read(now);
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (e.type == SDL_SYSWMEVENT) {
            uint32_t serverMs = 0;
            ServerTimeMap::Kind kind = ServerTimeMap::Kind::Other;
            // Every timed X event teaches the map; a press also times the SDL event after it.
            if (mode == Mode::Device && ServerTimeMap::TimeOf(e, serverMs, kind)) {
                // A server on this machine stamps with its monotonic clock (steady_clock here).
                const double monotonic =
                    std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                        .count();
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
        // SDL's own stamp: milliseconds when it queued the event.
        const double queued =
            now - static_cast<double>(static_cast<int32_t>(ticks - e.common.timestamp)) / 1000.0;
        PageStamps::Kind pageKind;
        if (mode == Mode::Frame) {
            // Once a frame, SDL queues what it pumps: its stamp, for comparison.
            at = queued;
        } else if (mode == Mode::Device && PageStamps::KindOf(e, pageKind) && pageStamps.Waiting() > 0) {
            // A browser: the press's own instant, as the page saw it.
            if (pageStamps.Take(pageKind, queued, at))
                Log::Debug(
                    "a press the browser stamped {:.2f} ms before SDL queued it, {:.2f} ms before the frame "
                    "read it",
                    (queued - at) * 1000, (now - at) * 1000);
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

void EventClock::WaitUntil(double until) {
    if (mode == Mode::Frame) return SleepUntil(until);
    for (;;) {
        Collect();
        const double left = until - CounterSeconds();
        if (left <= 0) return;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.001)));
    }
}

void EventClock::StartFrame(double counterSeconds, double engineStart, double engineEnd) {
    frameCounter = counterSeconds;
    frameStart = engineStart;
    frameEnd = engineEnd;
}

double EventClock::EngineTime(double counterSeconds) const {
    return std::clamp(frameEnd - (frameCounter - counterSeconds), frameStart, frameEnd);
}

double EventClock::CounterTime(double engineSeconds) const {
    return frameCounter - (frameEnd - engineSeconds);
}

double EventClock::Now(double unscaledTime) const {
    return unscaledTime + (CounterSeconds() - frameCounter);
}

}  // namespace bs
