#pragma once
#include <vector>

#include "services/common/Store.h"

namespace bs {

// The backend's tables, as versioned migrations for each store. A released migration is never
// edited: changes come as a new version.
class Schema {
public:
    static std::vector<Migration> Migrations(Store::Dialect dialect);
};

}  // namespace bs
