/*
 * Returns the engine's advert provider, creating the local one on first use with the running app's
 * settings, or default options without an app.
 */
#include "platform/Advert.h"

#include "engine/app/App.h"
#include "platform/AdvertLocal.h"

namespace bs {

Advert& Advert::Of(Engine& engine) {
    if (auto* advert = engine.GetSystem<Advert>()) return *advert;
    const AdvertLocal::Options options =
        App::Current() ? AdvertLocal::FromSettings(App::Current()->GetSettings()) : AdvertLocal::Options{};
    return *engine.AddSystem<AdvertLocal>(engine, options);
}

}  // namespace bs
