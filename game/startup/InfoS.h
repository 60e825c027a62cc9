#pragma once
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Engine;
class Node;
class Text;

// The game's one modal message popup; it survives scene loads, so every scene shows its
// messages in the same box.
class InfoS : public SingletonBehaviour<InfoS> {
public:
    Node* bg = nullptr;     // the layer behind the box, shown with it
    Node* frame = nullptr;  // the box
    Text* infoT = nullptr;

    void DisplayInfo(std::string msg);
    void SetActiveFrame(bool val);
    void Clickback();
    void HideInfo();
    bool IsShown() const;

    // The first scene's popup: a surviving root "InfoS" with the box hidden.
    static InfoS* BuildNode(Engine& engine);

protected:
    void Awake() override;
    void LateUpdate() override;
};

}  // namespace bs
