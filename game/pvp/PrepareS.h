#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace bs {

class CharPrepUIS;
class Image;
class Node;
class Text;
class Texture;

// The pre-match screen of a two-player match: one card per player (child k of charCont is the
// card of actor number k + 1) with name, dancer and social-network picture; the agreed song
// with its difficulty; and the shared countdown.
class PrepareS : public Behaviour {
public:
    static constexpr int cardCount = 2;

    Text* songT = nullptr;
    Text* diffT = nullptr;
    Image* diffImg = nullptr;
    std::array<Color, 3> diffColors{};
    Node* charCont = nullptr;
    Text* cdT = nullptr;

    void SetName(int i, const std::string& val);
    void SetCharPict(int i, int val);
    void SetFbPict(int i, const std::string& val);
    void SetSong();
    std::string GetDifficultyStr() const;
    void SetCD(int sec);
    // "" and null for a card that is not there.
    std::string GetName(int i) const;
    std::shared_ptr<Texture> GetPict(int i) const;

private:
    CharPrepUIS* Card(int i) const;
};

}  // namespace bs
