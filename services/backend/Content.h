#pragma once
#include <string>

#include "services/backend/BackendContext.h"

namespace bs {

// Catalog "ver0" from the dancer catalog (content/characters.json) and store "charactershop"
// from the seed prices (content/backend/store.json): every dancer not owned from the start.
class Content {
public:
    struct Summary {
        int characters = 0;
        int storeItems = 0;
    };
    // Replaces the catalog and the store in one transaction. Throws std::runtime_error when a
    // file is missing or wrong.
    static Summary Load(Store& store, const std::string& contentDir);
    static bool IsLoaded(Store& store);
};

}  // namespace bs
