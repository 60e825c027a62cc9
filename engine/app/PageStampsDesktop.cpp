#include "engine/app/PageStamps.h"

namespace bs {

// A desktop window has no page: its presses are timed by the window system (EventClock).
void PageStamps::Read(double) {}

}  // namespace bs
