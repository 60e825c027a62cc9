#pragma once
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Texture.h"

namespace bs {

// One dancer of the character catalog.
class DataCharacter {
public:
    std::string _Name;
    // Also the backend's catalog item id and the suffix of the dancer's template "Chara/<id>".
    std::string _id;
    std::shared_ptr<Texture> _pictSprite;
    bool _isOwned = false;

    DataCharacter(std::string name, std::string id, std::shared_ptr<Texture> pictSprite, bool isOwned)
        : _Name(std::move(name)), _id(std::move(id)), _pictSprite(std::move(pictSprite)), _isOwned(isOwned) {}
};

}  // namespace bs
