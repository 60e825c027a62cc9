#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class Image;
class Node;
class Text;

// The profile card of the menu: the player's picture, name (or its stand-in), level and rating,
// and RENAME, which opens the name dialog on the present name; the backend's rules apply there.
// It reads the global state each time it is shown and after a rename.
class ProfileS : public Behaviour {
public:
    Image* pictImg = nullptr;
    Text* nameT = nullptr;
    Text* levelT = nullptr;
    Text* ratingT = nullptr;
    Text* hintT = nullptr;  // says the name is a stand-in until one is chosen
    Button* renameBtn = nullptr;
    Button* closeBtn = nullptr;

    void Refresh();
    void ClickRename();
    void ClickClose();

    // The card under canvas, hidden.
    static ProfileS* BuildPanel(Node* canvas);

protected:
    void Awake() override;
    void OnEnable() override { Refresh(); }
};

}  // namespace bs
