/*
 * Fills one leaderboard row and registers the template that rows are made from. The template's
 * function builds the card, adds the RankItemS and sets its three text pointers, so whoever
 * instantiates it can get the RankItemS from the node and call the setters in any order.
 */
#include "menu/RankItemS.h"

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/CoinShopLook.h"
#include "startup/PlayerIdentity.h"

namespace bs {

void RankItemS::SetNo(int val) {
    if (noT) noT->text = std::to_string(val) + ".";
}

void RankItemS::Setname(const std::string& val) {
    // The backend lists an unnamed player by a stand-in; a blank entry still reads as a player.
    if (nameT) nameT->text = PlayerIdentity::Readable(val);
}

void RankItemS::SetScore(int64_t val) {
    if (scoreT) scoreT->text = std::to_string(val);
}

void RankItemS::RegisterTemplate(Engine& engine) {
    // A second call finds the name taken and leaves the first registration in place.
    if (engine.HasTemplate(templateName)) return;
    engine.RegisterTemplate(templateName, [](Node* parent) {
        Image* card = CoinShopLook::Card(parent, "RankItem", {0, 0}, {1040, 52});
        Node* root = card->node;
        auto* row = root->AddBehaviour<RankItemS>();
        // The x centres and widths of the three cells equal those of the column heads in
        // RankS::BuildPanel; change both together.
        row->noT = CoinShopLook::Label(root, "No", "", 36, Text::FontFace::Title, CoinShopLook::gold,
                                       {-430, 0}, {140, 52}, Text::HAlign::Right);
        row->noT->tabularDigits = true;
        row->nameT = CoinShopLook::Label(root, "Name", "", 34, Text::FontFace::Body, CoinShopLook::white,
                                         {-20, 0}, {600, 52}, Text::HAlign::Left);
        row->scoreT = CoinShopLook::Label(root, "Score", "", 36, Text::FontFace::Title, CoinShopLook::cyan,
                                          {400, 0}, {200, 52}, Text::HAlign::Right);
        row->scoreT->tabularDigits = true;
        return root;
    });
}

}  // namespace bs
