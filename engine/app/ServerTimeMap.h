#pragma once
#include <cstdint>

union SDL_Event;

namespace bs {

// Puts a window system's own event times onto the local clock. The X server stamps every key
// and button event with its clock in milliseconds (wrapping at 2^32) when the device reports
// it, long before the game pumps the event once its frame is done. The two clocks differ by an
// offset nobody tells us, so it is learnt from the events themselves: an event is always seen
// after it was stamped, so (seen - stamped) is never below the offset, and the smallest such
// sample over many events is its best estimate (it lets the estimate rise by a little each
// second, so the two clocks' drift cannot pin it to an old low). A server on this machine
// stamps with the machine's monotonic clock; when the learnt offset agrees with that clock's
// (SuggestOffset) within a few milliseconds, the exact one is taken. An event then happened at
// its stamp plus the offset; never later than it was seen, nor more than maxLag earlier.
//
//   ServerTimeMap map;
//   double happened = map.Map(serverMs, seenSeconds);
class ServerTimeMap {
public:
    static constexpr double maxLag = 0.5;           // seconds; older stamps are not believed
    static constexpr double driftPerSecond = 1e-4;  // how fast the estimate may rise

    // The local instant of an event stamped serverMs and seen at seenSeconds (local clock). Also
    // learns from it.
    double Map(uint32_t serverMs, double seenSeconds);
    // The offset the server's stamps would have if they were this machine's monotonic clock.
    void SuggestOffset(double localMinusMonotonic) {
        suggested = localMinusMonotonic;
        hasSuggestion = true;
    }
    // Whether the stamps were found to be the machine's monotonic clock.
    bool UsesSuggestion() const;
    bool Known() const { return known; }
    double Offset() const { return offset; }

    // What a timed window-system event was.
    enum class Kind { Other, Key, Button };  // Key and Button: a press
    // The server's time of a window-system event SDL passed on (SDL_SYSWMEVENT), when it has
    // one, and its kind: a key or button press is followed by its SDL event.
    static bool TimeOf(const SDL_Event& syswm, uint32_t& serverMs, Kind& kind);

private:
    static constexpr double agreeBelow = 0.002;  // seconds a sample may lie under the suggestion
    static constexpr double agreeAbove = 0.030;  // ... and the learnt offset above it

    bool known = false;
    double offset = 0;  // local seconds minus server seconds, learnt
    bool hasSuggestion = false;
    double suggested = 0;
    double lastSeen = 0;
    uint32_t lastMs = 0;
    int64_t wraps = 0;  // whole 2^32 ms periods the server's clock has run through
};

}  // namespace bs
