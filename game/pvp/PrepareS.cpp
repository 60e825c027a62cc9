/*
 * Fills the screen shown before a two-player match. Calls about one player go through Card, which
 * turns an index into that card's CharPrepUIS or null, so a write to an absent card is dropped and
 * a read gives an empty value.
 */
#include "pvp/PrepareS.h"

#include "engine/anim/Tween.h"
#include "engine/core/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "profile/GlobalVarS.h"
#include "profile/ListTrack.h"
#include "pvp/CharPrepUIS.h"

namespace bs {

CharPrepUIS* PrepareS::Card(int i) const {
    if (!charCont || i < 0 || i >= cardCount) return nullptr;
    Node* child = charCont->Child(static_cast<size_t>(i));
    return child ? child->Get<CharPrepUIS>() : nullptr;
}

void PrepareS::SetName(int i, const std::string& val) {
    if (CharPrepUIS* c = Card(i)) c->SetName(val);
}

void PrepareS::SetCharPict(int i, int val) {
    if (CharPrepUIS* c = Card(i)) c->SetPict(val);
}

void PrepareS::SetFbPict(int i, const std::string& val) {
    if (CharPrepUIS* c = Card(i)) c->SetFbPict(val);
}

std::string PrepareS::GetDifficultyStr() const {
    return ListTrack::DifficultyLabel(GlobalVarS::Instance ? GlobalVarS::Instance->difficulty : 0);
}

void PrepareS::SetSong() {
    const GlobalVarS* g = GlobalVarS::Instance;
    if (songT) songT->text = g ? g->songName : std::string();
    if (diffT) diffT->text = GetDifficultyStr();
    const int d = g ? g->difficulty : 0;
    // Difficulties 0 and 1 have their own colour; any other value, a negative one included, takes
    // index 2, so the index stays inside the array.
    if (diffImg) diffImg->color = diffColors[static_cast<size_t>(d == 0 || d == 1 ? d : 2)];
}

void PrepareS::SetCD(int sec) {
    if (!cdT) return;
    cdT->text = std::to_string(sec) + "s";
    // The last pulse may still be running, so it is ended and the scale reset; each pulse then
    // starts from 1.
    KillTweensOf(cdT->node);
    cdT->node->scale = {1, 1, 1};
    TweenScale(cdT->node, 1.2f, 0.2f).SetLoops(2, LoopType::Yoyo);
}

std::string PrepareS::GetName(int i) const {
    const CharPrepUIS* c = Card(i);
    return c ? c->GetName() : std::string();
}

std::shared_ptr<Texture> PrepareS::GetPict(int i) const {
    const CharPrepUIS* c = Card(i);
    return c ? c->GetPict() : nullptr;
}

}  // namespace bs
