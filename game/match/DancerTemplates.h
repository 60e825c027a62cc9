#pragma once
#include <string>
#include <string_view>

#include "engine/render/ParticlePreset.h"
#include "match/dancer/DancerLook.h"

namespace bs {

class Engine;
class Node;

// The object templates of the dancers: "Chara/" + id for every entry of the character catalog,
// and the name label "PlayerUI" that hangs over an opponent's dancer.
//
// A dancer's node tree (the root's position is the point on the floor between its feet):
//   Chara_<id>         NetworkObject, DancerTempo, Animator (DancerMoves), DancerFigure, CharaS
//     Pose/...         the pose channels the animator writes (DancerPose)
//     FXLvlUp          the level-up effect: gold sparks rising in a column from the feet
//     FXCombo          the combo effect: a ring of magenta and cyan round the chest; also the
//                      follow point of the camera and of the name label
// The menu can use the same templates with CharaS switched off and its own controller.
class DancerTemplates {
public:
    static constexpr const char* prefix = "Chara/";
    static constexpr const char* labelTemplate = "PlayerUI";
    static constexpr float followHeight = 1.55f;  // the chest, where the combo ring turns

    // Registers the templates for every dancer of the catalog text ({"list":[{"id":..,
    // "look":{..}}, ..]}) and the label template. Returns the number of dancers registered.
    static int RegisterAll(Engine& engine, std::string_view catalogText);
    // The same from the catalog the first scene loaded (ListCharacter); 0, logged, without one.
    static int RegisterAll(Engine& engine);

    // Builds one dancer under parent; without one (or under the engine's root), under the main
    // camera's node, the stage.
    static Node* Build(Engine& engine, Node* parent, const std::string& id, const DancerLook& look);
    // Builds the name label under parent.
    static Node* BuildLabel(Engine& engine, Node* parent);

    static ParticlePreset LevelUpPreset();
    static ParticlePreset ComboPreset();
};

}  // namespace bs
