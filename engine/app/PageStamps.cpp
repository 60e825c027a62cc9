#include "engine/app/PageStamps.h"

#include <SDL_events.h>
#include <SDL_touch.h>

#include <algorithm>

namespace bs {

void PageStamps::Add(Kind kind, double happened, double dispatched) {
    // A note no SDL event came for (a key SDL has no code for) goes once it is too old to use.
    while (!notes.empty() && notes.front().dispatched < dispatched - maxAge) notes.pop_front();
    notes.push_back({kind, happened, dispatched});
}

bool PageStamps::KindOf(const SDL_Event& e, Kind& kind) {
    switch (e.type) {
        case SDL_KEYDOWN:
            kind = Kind::Key;
            return true;
        case SDL_FINGERDOWN:
            kind = Kind::Touch;
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            kind = Kind::Mouse;
            return true;
        default:
            return false;
    }
}

bool PageStamps::Take(Kind kind, double queued, double& at) {
    // Notes of this kind older than the SDL event belong to presses SDL dropped; a note from
    // after it belongs to a later event.
    for (auto it = notes.begin(); it != notes.end();) {
        if (it->kind != kind) {
            ++it;
            continue;
        }
        if (it->dispatched < queued - sameDispatch) {
            it = notes.erase(it);
            continue;
        }
        if (it->dispatched > queued + sameDispatch) return false;
        const double happened = it->happened;
        notes.erase(it);
        if (queued - happened > maxAge) return false;
        at = std::min(happened, queued);
        return true;
    }
    return false;
}

}  // namespace bs
