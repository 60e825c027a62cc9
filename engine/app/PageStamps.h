#pragma once
#include <cstddef>
#include <deque>

union SDL_Event;

namespace bs {

// The browser's own instants of presses. The page notes each keydown, touchstart (once a finger
// that went down) and mousedown with its event.timeStamp, the instant the browser got it from
// the system, and with the instant its listener ran; SDL's listeners run in the same dispatch
// and queue their SDL event with SDL's millisecond ticks. A frame reads the page's notes (Read)
// and gives each SDL press of a kind the next note of that kind whose listener ran when SDL's did
// (within `sameDispatch`): a note whose press SDL never queued (a key it has no code for) is
// passed over, so it cannot date a later press. On the desktop there is no page and no note.
//
// All instants are seconds on the performance counter.
//
//   PageStamps stamps;
//   stamps.Read(now);                        // once a collection
//   double at = arrived;
//   stamps.Take(kind, queuedAt, at);          // each SDL press, in order
class PageStamps {
public:
    enum class Kind { Key, Touch, Mouse };
    static constexpr double sameDispatch = 0.003;  // SDL's ticks are whole milliseconds
    static constexpr double maxAge = 0.5;          // an older stamp is not believed

    // Takes the notes the page made since the last read. Nothing outside a browser.
    void Read(double nowSeconds);
    void Add(Kind kind, double happened, double dispatched);
    // The kind of note an SDL event takes: key downs (repeats too, as the page sees them), finger
    // downs and mouse button downs that are not copies of touches. False for every other event.
    static bool KindOf(const SDL_Event& e, Kind& kind);
    // For the next SDL event of the kind, queued at `queued`: sets `at` to its press's own instant
    // (never later than it was queued) and forgets that note and the ones before it that SDL
    // never queued. False, and `at` untouched, when no note fits.
    bool Take(Kind kind, double queued, double& at);
    size_t Waiting() const { return notes.size(); }

private:
    struct Note {
        Kind kind;
        double happened;
        double dispatched;
    };
    std::deque<Note> notes;
};

}  // namespace bs
