#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/Coroutine.h"

namespace bs {

// Set by whatever a routine waits on outside the frame loop (a download, a request).
struct RoutineSignal {
    bool done = false;
};

// What a suspended routine waits for; read by the engine after every resume.
struct RoutineWait {
    enum class Kind { None, Seconds, Frames, Until, Signal };
    Kind kind = Kind::None;
    double seconds = 0;     // Seconds: still to wait, on scaled time
    bool unscaled = false;  // Seconds on unscaled time
    double deadline = 0;    // set by the engine when the wait begins
    int frames = 0;         // Frames: frames still to skip
    std::function<bool()> until;
    std::shared_ptr<RoutineSignal> signal;
};

// The return type of a routine: a C++20 coroutine that co_awaits WaitForSeconds,
// NextFrame, WaitUntil or Download. Behaviour::StartRoutine takes it over.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle) handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }
    Handle Release() { return std::exchange(handle, {}); }

private:
    explicit Routine(Handle h) : handle(h) {}
    Handle handle;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// co_await WaitForSeconds(s): resumes once s seconds of scaled time have passed.
inline detail::WaitAwaiter WaitForSeconds(double seconds) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Seconds;
    w.seconds = seconds;
    return {std::move(w)};
}
inline detail::WaitAwaiter WaitForSecondsRealtime(double seconds) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Seconds;
    w.seconds = seconds;
    w.unscaled = true;
    return {std::move(w)};
}
// co_await NextFrame(): resumes in the next frame.
inline detail::WaitAwaiter NextFrame() {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Frames;
    w.frames = 1;
    return {std::move(w)};
}
// co_await WaitUntil(pred): resumes in the first frame in which pred() is true.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> pred) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Until;
    w.until = std::move(pred);
    return {std::move(w)};
}
// co_await WaitForSignal(s): resumes in the frame after s->done became true.
inline detail::WaitAwaiter WaitForSignal(std::shared_ptr<RoutineSignal> signal) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Signal;
    w.signal = std::move(signal);
    return {std::move(w)};
}

}  // namespace bs
