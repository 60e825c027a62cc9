#include "scenes/Scenes.h"

#include "platform/Engine.h"

namespace bs {

void Scenes::RegisterAll(Engine& engine) {
    (void)engine;  // each scene's builder registers itself here as it arrives
}

}  // namespace bs
