#pragma once
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Texture.h"

namespace bs {

class Engine;

// The signed-in player and the choices that carry from the menu into a match and on into
// the result screen. Every screen reads and assigns these fields directly; nothing here is
// saved on the device (the backend keeps what must survive a restart).
class GlobalVarS : public SingletonBehaviour<GlobalVarS> {
public:
    // Experience that completes level 1 for an account the backend has never seen: nothing
    // else sets expPlayerMax for a new player, and the level rule needs it to be at least 1.
    // The first scene gives the record this value (see BuildNode).
    static constexpr int startExpPlayerMax = 10;

    std::string backendID;
    std::string fbID;
    std::string userName;
    std::shared_ptr<Texture> pictSp;
    int isNewPlayer = 1;
    int levelPlayer = 1;
    int expPlayerCurr = 0;
    int expPlayerMax = 0;
    int EloRank = 0;
    int totCoin = 0;
    int charaID = 0;
    int difficulty = 0;
    int songID = 0;
    std::string songName;
    int modeGame = 0;
    int scoreFinal = 0;
    bool isProgress = false;
    int isDoneVote = 0;

    // Creates the first scene's global-state node (named "GlobalVarS", at the root) with the
    // first scene's starting values. When a record already exists the new node destroys
    // itself and the existing Instance is returned.
    static GlobalVarS* BuildNode(Engine& engine);

protected:
    void Awake() override;
};

}  // namespace bs
