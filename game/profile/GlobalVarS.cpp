/*
 * Creates the single player record; only a node that wins Instance gets the starting experience
 * limit, so an existing record keeps its progress.
 */
#include "profile/GlobalVarS.h"

#include "engine/core/Engine.h"

namespace bs {

void GlobalVarS::Awake() {
    ClaimInstance();
}

GlobalVarS* GlobalVarS::BuildNode(Engine& engine) {
    Node* n = engine.CreateNode("GlobalVarS");
    auto* g = n->AddBehaviour<GlobalVarS>();
    if (Instance != g) return Instance;
    g->expPlayerMax = startExpPlayerMax;
    return g;
}

}  // namespace bs
