#pragma once

namespace bs {

// The groups a song is mixed from.
enum class BusId { Drums, Bass, Chords, Lead, Arp, Fx, Count };

}  // namespace bs
