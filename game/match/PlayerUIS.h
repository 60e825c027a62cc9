#pragma once
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace bs {

class Image;
class Node;
class Text;
class Texture;

// The floating label over the opponent's dancer: name, picture and live score. It follows a
// stage point (the dancer's follow point) on screen after every frame and goes away with it.
class PlayerUIS : public Behaviour {
public:
    Text* playerT = nullptr;
    Image* pictImg = nullptr;
    Vec3 offset;  // canvas pixels added to the followed point's screen position (y down)
    std::string nameU;
    int score = 0;
    Node* target = nullptr;
    bool isInit = false;

    void SetPlayerName(std::string val);
    void SetPlayerPict(std::shared_ptr<Texture> val);
    void SetPlayerScore(int val);
    void SetTargetFollow(Node* val);
    void DisplayPlayerUI();

protected:
    void LateUpdate() override;

private:
    bool TargetGone() const;
    std::weak_ptr<const bool> targetLife;
    bool targetTracked = false;
};

}  // namespace bs
