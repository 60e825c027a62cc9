/*
 * Builds and runs the profile card. BuildPanel creates the nodes and hands their pointers to the
 * card, Awake binds the two buttons, and Refresh copies the player's values from GlobalVarS into
 * the texts and picture. The click handlers go through MenuM for the name dialog and for closing,
 * and both do nothing while GlobalVarS has isProgress set.
 */
#include "menu/ProfileS.h"

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/MenuM.h"
#include "profile/GlobalVarS.h"
#include "sound/SoundS.h"
#include "startup/PlayerIdentity.h"
#include "ui/UiKit.h"

namespace bs {

namespace {
void PlayClick() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
}
}  // namespace

// Binds only the buttons already set at this moment, so renameBtn and closeBtn have to be assigned
// before Awake runs.
void ProfileS::Awake() {
    if (renameBtn) renameBtn->AddListener([this] { ClickRename(); });
    if (closeBtn) closeBtn->AddListener([this] { ClickClose(); });
}

// Every widget is optional and is skipped when null; without the global state the card keeps what
// it showed before.
void ProfileS::Refresh() {
    const GlobalVarS* g = GlobalVarS::Instance;
    if (!g) return;
    if (pictImg) pictImg->picture = PlayerIdentity::Picture(*g);
    if (nameT) nameT->text = PlayerIdentity::ShownName(*g);
    if (levelT) levelT->text = "Lv." + std::to_string(g->levelPlayer);
    if (ratingT) ratingT->text = "Rating " + std::to_string(g->EloRank);
    // MenuM decides whether a name was chosen; without a MenuM, a non-empty userName counts as
    // one.
    const bool named = MenuM::Instance ? MenuM::Instance->HasName() : !g->userName.empty();
    if (hintT) hintT->node->SetActive(!named);
}

void ProfileS::ClickRename() {
    if (GlobalVarS::Instance && GlobalVarS::Instance->isProgress) return;
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->AskName(MenuM::Instance->HasName());
}

void ProfileS::ClickClose() {
    if (GlobalVarS::Instance && GlobalVarS::Instance->isProgress) return;
    PlayClick();
    // MenuM does the hiding when there is one; otherwise the card switches off its own node.
    if (MenuM::Instance)
        MenuM::Instance->ShowProfileS(false);
    else
        node->SetActive(false);
}

ProfileS* ProfileS::BuildPanel(Node* canvas) {
    Engine::BuildScope scope(canvas->GetEngine());
    UiKit::Panel p = UiKit::MakePanel(canvas, "ProfileS", "PROFILE", {980, 560});
    Node* frame = UiKit::Place(p.body, "Picture", {20, 20}, {240, 240});
    auto* ring = UiKit::Plate(frame, UiKit::backgroundBottom, 120);
    ring->outlineWidth = 5;
    ring->outlineColor = UiKit::cyan;
    auto* pict = UiKit::Place(frame, "Pict", {12, 12}, {216, 216})->AddBehaviour<Image>();
    pict->preserveAspect = true;
    // Half of the 216 side, which makes the picture a circle inside the 240 ring.
    pict->cornerRadius = 108;

    auto* card = p.root->AddBehaviour<ProfileS>();
    card->pictImg = pict;
    card->nameT =
        UiKit::Label(p.body, "Name", "", 56, Text::FontFace::Title, UiKit::white, {300, 24}, {580, 72});
    card->hintT = UiKit::Label(p.body, "Hint", "A stand-in until you choose a name", 26, Text::FontFace::Body,
                               UiKit::secondary, {300, 96}, {580, 40});
    Node* lv = UiKit::Place(p.body, "Level", {300, 150}, {150, 56});
    UiKit::Plate(lv, UiKit::gold, 28);
    // The level and rating texts here are placeholders that Refresh overwrites.
    card->levelT = UiKit::Label(lv, "Text", "Lv.1", 34, Text::FontFace::Title, UiKit::outline, {0, 0},
                                {150, 56}, Text::HAlign::Center);
    card->ratingT = UiKit::Label(p.body, "Rating", "Rating 0", 38, Text::FontFace::Title, UiKit::cyan,
                                 {480, 152}, {400, 56});
    card->ratingT->tabularDigits = true;

    Node* rename = UiKit::Place(p.body, "RenameBtn", {300, 270}, {360, 100});
    card->renameBtn = UiKit::WideButton(rename, UiKit::white, UiKit::magenta, 50);
    UiKit::Label(rename, "Caption", "RENAME", 42, Text::FontFace::Title, UiKit::white, {0, 0}, {360, 100},
                 Text::HAlign::Center);
    card->closeBtn = p.close;
    return card;
}

}  // namespace bs
