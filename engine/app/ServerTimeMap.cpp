#include "engine/app/ServerTimeMap.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

namespace bs {

double ServerTimeMap::Map(uint32_t serverMs, double seenSeconds) {
    if (known) {
        // The stamps run forwards modulo 2^32; a step back by more than half the range is a wrap.
        const auto step = static_cast<int32_t>(serverMs - lastMs);
        if (step > 0 && serverMs < lastMs) ++wraps;
        if (step < 0 && serverMs > lastMs) --wraps;
    }
    lastMs = serverMs;
    // A stamp is the whole millisecond the event fell in: its middle is the best guess.
    const double server =
        (static_cast<double>(wraps) * 4294967296.0 + static_cast<double>(serverMs) + 0.5) / 1000.0;
    const double sample = seenSeconds - server;
    if (!known) {
        offset = sample;
        known = true;
    } else {
        offset = std::min(sample, offset + driftPerSecond * std::max(0.0, seenSeconds - lastSeen));
    }
    lastSeen = seenSeconds;
    const double use = UsesSuggestion() ? suggested : offset;
    return std::clamp(server + use, seenSeconds - maxLag, seenSeconds);
}

bool ServerTimeMap::UsesSuggestion() const {
    // A sample is never far below the true offset, and the smallest lies just above it.
    return hasSuggestion && known && offset - suggested > -agreeBelow && offset - suggested < agreeAbove;
}

bool ServerTimeMap::TimeOf(const SDL_Event& e, uint32_t& serverMs, Kind& kind) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    kind = Kind::Other;
    switch (x.type) {
        case KeyPress:
            kind = Kind::Key;
            [[fallthrough]];
        case KeyRelease:
            serverMs = static_cast<uint32_t>(x.xkey.time);
            return true;
        case ButtonPress:
            kind = Kind::Button;
            [[fallthrough]];
        case ButtonRelease:
            serverMs = static_cast<uint32_t>(x.xbutton.time);
            return true;
        case MotionNotify:
            serverMs = static_cast<uint32_t>(x.xmotion.time);
            return true;
        case EnterNotify:
        case LeaveNotify:
            serverMs = static_cast<uint32_t>(x.xcrossing.time);
            return true;
        case PropertyNotify:
            serverMs = static_cast<uint32_t>(x.xproperty.time);
            return true;
        default:
            return false;
    }
#else
    (void)e;
    (void)serverMs;
    (void)kind;
    return false;
#endif
}

}  // namespace bs
