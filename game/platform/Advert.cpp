/*
 * Finds the engine's advert system, or adds a local one with default options.
 */
#include "platform/Advert.h"

#include "platform/AdvertLocal.h"

namespace bs {

Advert& Advert::Of(Engine& engine) {
    if (auto* advert = engine.GetSystem<Advert>()) return *advert;
    return *engine.AddSystem<AdvertLocal>(engine, AdvertLocal::Options{});
}

}  // namespace bs
