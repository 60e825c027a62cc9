/*
 * Builds the whole menu in code: a stage with its camera, backdrop, floor and spotlights, then a
 * canvas with the main screen and, after it, the panels and dialogs that lie over it. Register
 * gives the engine the scene builder and the templates for track rows and dancer cells, which the
 * panels refer to by name. Build creates MenuM first, since the builders' results are stored in
 * its fields or in those of MenuS. Config holds the options shared by all of this, so
 * ApplySettings has to fill it before Build reads it. ApplyLive later carries changed settings
 * into the running app.
 */
#include "scenes/MenuScene.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/Assets.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Settings.h"
#include "engine/core/TextResource.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "match/CharaS.h"
#include "match/DancerTemplates.h"
#include "match/dancer/DancerMoves.h"
#include "match/stage/StageBackdrop.h"
#include "match/stage/StageFloor.h"
#include "match/stage/StageSpotlights.h"
#include "menu/BuyS.h"
#include "menu/CalibrationS.h"
#include "menu/CharaSelectItemS.h"
#include "menu/CharaSelectS.h"
#include "menu/CouponS.h"
#include "menu/CreditS.h"
#include "menu/ExitS.h"
#include "menu/FreeCoinVideoAdS.h"
#include "menu/MenuM.h"
#include "menu/MenuS.h"
#include "menu/ProfileS.h"
#include "menu/RankS.h"
#include "menu/SettingS.h"
#include "menu/TrackItemS.h"
#include "menu/TrackS.h"
#include "profile/ListCharacter.h"
#include "pvp/PVPConnectS.h"
#include "pvp/PVPS.h"
#include "scenes/GameScene.h"
#include "sound/SongS.h"
#include "sound/SoundS.h"
#include "startup/InputNameUserS.h"
#include "ui/AnimScale.h"
#include "ui/UiKit.h"

namespace bs {

namespace {

// ---- small pieces of the menu's look ------------------------------------------------------

// A wide skinned button with its caption centred; the tint colours the skin.
Button* WideButton(Node* parent, const char* name, std::string caption, Vec2 pos, Vec2 size, Color tint,
                   float fontSize = 44) {
    // The label below takes the button's full size from {0, 0}, so the caption stays centred
    // whatever size the caller asks for.
    Node* n = UiKit::Place(parent, name, pos, size);
    Button* btn = UiKit::WideButton(n, tint, tint, 28);
    UiKit::Label(n, "Caption", std::move(caption), fontSize, Text::FontFace::Title, UiKit::white, {0, 0},
                 size, Text::HAlign::Center)
        ->outlineWidth = 3;
    return btn;
}

// A glass card button of the menu column: an accent stripe, a caption and a small hint.
Button* CardButton(Node* parent, const char* name, std::string caption, std::string hint, Vec2 pos, Vec2 size,
                   Color accent) {
    // The children are made in the order Accent, Caption, Hint. BuildButtons relies on these
    // positions when it slots the PvP badge in, so a child added before them would shift that
    // badge.
    Node* n = UiKit::Place(parent, name, pos, size);
    UiKit::Glass(n, 16);
    auto* btn = n->AddBehaviour<Button>();
    // The stripe keeps 18 free above and below: on a card 104 high it is 68 high and runs from 18
    // to 86.
    Node* stripe = UiKit::Place(n, "Accent", {14, 18}, {8, size.y - 36});
    UiKit::Plate(stripe, accent, 4);
    // Both texts start at 40 and are 60 narrower than the card, which leaves a margin of 20 on the
    // right.
    UiKit::Label(n, "Caption", std::move(caption), 40, Text::FontFace::Title, UiKit::white, {40, 10},
                 {size.x - 60, 50});
    UiKit::Label(n, "Hint", std::move(hint), 24, Text::FontFace::Body, UiKit::secondary, {40, 58},
                 {size.x - 60, 30});
    return btn;
}

// A round glass button with a glyph and a caption under it.
Button* RoundButton(Node* parent, const char* name, std::string glyph, std::string caption, Vec2 pos,
                    Color accent, float diameter = 120) {
    // The caption hangs outside the node's own rectangle, 6 below it and 30 wider on each side.
    // With a diameter of 104 it ends at 140, so whoever places the button has to leave 36 more
    // than the diameter.
    Node* n = UiKit::Place(parent, name, pos, {diameter, diameter});
    // A corner radius of half the side turns the square into a circle.
    auto* img = UiKit::Glass(n, diameter / 2);
    img->outlineColor = accent;
    img->outlineWidth = 3;
    auto* btn = n->AddBehaviour<Button>();
    // The glyph scales with the button: a diameter of 104 gives a font size of about 43.7. An
    // empty glyph is allowed, and the settings button uses that to draw its own icon.
    UiKit::Label(n, "Glyph", std::move(glyph), diameter * 0.42f, Text::FontFace::Title, accent, {0, 0},
                 {diameter, diameter}, Text::HAlign::Center);
    UiKit::Label(n, "Caption", std::move(caption), 24, Text::FontFace::Title, UiKit::secondary,
                 {-30, diameter + 6}, {diameter + 60, 30}, Text::HAlign::Center);
    return btn;
}

// ---- templates -------------------------------------------------------------------------------

constexpr Vec2 trackRowSize{1120, 108};
// A row of 108 and a gap of 12; the fourth row, index 3, starts at 360.
constexpr float trackRowStep = 120;

// A track row places itself under the rows already in its container.
Node* BuildTrackRow(Engine& engine, Node* parent) {
    // The count is taken before the new row is added, so the first row gets index 0 and shows the
    // number 1. This holds only for a container that is emptied or appended to: with the first of
    // three rows removed, the next would get index 2 and land on the last one. Without a parent
    // the row goes to the root as index 0.
    const float index = static_cast<float>(parent ? parent->ChildCount() : 0);
    Node* row = parent ? UiKit::Place(parent, "TrackRow", {0, index * trackRowStep}, trackRowSize)
                       : UiKit::Place(engine.Root(), "TrackRow", {0, 0}, trackRowSize);
    Image* card = UiKit::Glass(row, 16);
    card->color = Color::Hex(0x241453, 0.9f);
    auto* item = row->AddBehaviour<TrackItemS>();
    item->frameImg = card;
    row->AddBehaviour<Button>()->pressedScale = 0.97f;

    Node* icon = UiKit::Place(row, "Icon", {20, 18}, {72, 72});
    item->icImg = UiKit::Plate(icon, UiKit::violet.WithAlpha(0.35f), 36);
    UiKit::Label(icon, "Number", std::to_string(static_cast<int>(index) + 1), 40, Text::FontFace::Title,
                 UiKit::cyan, {0, 0}, {72, 72}, Text::HAlign::Center);

    // The texts start empty; the builder only makes the widgets and leaves their pointers in the
    // item. The x offsets 116, 650, 770 and 920 are repeated by the headings in BuildTrackPanel,
    // so a column has to be moved in both places.
    item->titleT =
        UiKit::Label(row, "Title", "", 38, Text::FontFace::Title, UiKit::white, {116, 12}, {520, 48});
    item->singerT =
        UiKit::Label(row, "Singer", "", 26, Text::FontFace::Body, UiKit::secondary, {116, 62}, {520, 34});
    item->timeT =
        UiKit::Label(row, "Time", "", 30, Text::FontFace::Body, UiKit::secondary, {650, 34}, {110, 40});

    Node* badge = UiKit::Place(row, "Diff", {770, 32}, {140, 44});
    item->diffImg = UiKit::Plate(badge, UiKit::lime, 22);
    item->diffT = UiKit::Label(badge, "Word", "", 26, Text::FontFace::Title, UiKit::outline, {0, 0},
                               {140, 44}, Text::HAlign::Center);
    // The badge above is created in the first of these colours.
    item->colors = {UiKit::lime, UiKit::gold, UiKit::magenta};

    item->scoreT = UiKit::Label(row, "Score", "", 30, Text::FontFace::Title, UiKit::gold, {920, 34},
                                {180, 40}, Text::HAlign::Right);
    // Digits of equal width keep the right-aligned scores in line from row to row.
    item->scoreT->tabularDigits = true;

    // The track the next match plays: a magenta tag over the length column.
    item->currentMark = UiKit::Place(row, "Current", {640, 4}, {130, 28});
    UiKit::Plate(item->currentMark, UiKit::magenta, 14);
    UiKit::Label(item->currentMark, "Text", "NOW PLAYING", 18, Text::FontFace::Title, UiKit::white, {0, 0},
                 {130, 28}, Text::HAlign::Center);
    // Hidden until the item shows it. The tag ends at y 32 and the length text begins at 34, so
    // showing it covers nothing.
    item->currentMark->SetActive(false);
    return row;
}

constexpr Vec2 charaCellSize{330, 420};
constexpr int charaColumns = 3;

// A dancer cell places itself in the grid by the number of cells before it; it starts locked.
Node* BuildCharaCell(Engine& engine, Node* parent) {
    // The cells are 360 apart across and 444 down, gaps included. Index 4 gives column 1 and row
    // 1, hence {360, 444}. As with the track rows, the index is the number of children already
    // there, so the grid has to be filled in order from an empty container.
    const int index = parent ? static_cast<int>(parent->ChildCount()) : 0;
    const Vec2 pos{static_cast<float>(index % charaColumns) * (charaCellSize.x + 30),
                   static_cast<float>(index / charaColumns) * (charaCellSize.y + 24)};
    Node* cell = UiKit::Place(parent ? parent : engine.Root(), "CharaCell", pos, charaCellSize);
    Image* card = UiKit::Glass(cell, 16);
    card->color = Color::Hex(0x241453, 0.9f);
    auto* item = cell->AddBehaviour<CharaSelectItemS>();
    item->frameImg = card;
    item->selectBtn = cell->AddBehaviour<Button>();
    item->selectBtn->pressedScale = 0.96f;

    // Margins of 35 on both sides centre the 260 portrait in the cell's 330.
    Node* portrait = UiKit::Place(cell, "Portrait", {35, 24}, {260, 260});
    item->img = portrait->AddBehaviour<Image>();
    item->img->preserveAspect = true;
    Text* name = UiKit::Label(cell, "Name", "", 36, Text::FontFace::Title, UiKit::white, {20, 290}, {290, 46},
                              Text::HAlign::Center);
    item->nameT = name;

    item->selectCont = UiKit::Place(cell, "Select", {55, 344}, {220, 56});
    Node* labelNode = UiKit::Place(item->selectCont, "Label", {0, 0}, {220, 56});
    auto* pill = UiKit::Plate(labelNode, UiKit::cyan.WithAlpha(0.25f), 28);
    pill->outlineWidth = 2;
    pill->outlineColor = UiKit::cyan;
    item->pillImg = pill;
    UiKit::Label(labelNode, "Text", "Select", 30, Text::FontFace::Title, UiKit::white, {0, 0}, {220, 56},
                 Text::HAlign::Center);
    // The pill and the lock's hint share the bottom strip of the cell, y 344 to 400 against 356 to
    // 396. The pill therefore starts hidden while the lock shows.
    item->selectCont->SetActive(false);

    // Greyed over the portrait and the name, with the padlock.
    item->lockObj = UiKit::Place(cell, "Lock", {0, 0}, charaCellSize);
    // Made after the portrait, the name and the pill, so it lies over them; the partial alpha lets
    // them show through, dimmed.
    UiKit::Plate(item->lockObj, UiKit::outline.WithAlpha(0.62f), 16);
    Node* padlock = UiKit::Place(item->lockObj, "Padlock", {125, 110}, {80, 80});
    auto* lockImg = padlock->AddBehaviour<Image>();
    lockImg->picture = Assets::Of(engine).Picture("pict/padlock.png");
    lockImg->preserveAspect = true;
    UiKit::Label(item->lockObj, "Hint", "In the shop", 26, Text::FontFace::Body, UiKit::secondary, {20, 356},
                 {290, 40}, Text::HAlign::Center);
    return cell;
}

// ---- the screens -----------------------------------------------------------------------------

void BuildProfile(Engine& engine, Node* canvas, MenuS* menu) {
    Node* card = UiKit::Place(canvas, "Profile", {40, 32}, {700, 190});
    UiKit::Glass(card);
    // The whole card opens the profile card (name, picture, rating, rename).
    menu->profileBtn = card->AddBehaviour<Button>();
    Node* frame = UiKit::Place(card, "Picture", {24, 22}, {146, 146});
    // The radius 73 is half of 146, which makes the frame a circle. The picture is inset by 8 on
    // each side, so it stays clear of the outline of 4.
    auto* ring = UiKit::Plate(frame, UiKit::backgroundBottom, 73);
    ring->outlineWidth = 4;
    ring->outlineColor = UiKit::cyan;
    // Made before the Pict node, so the letter lies beneath the player's picture.
    UiKit::Label(frame, "Initial", "?", 64, Text::FontFace::Title, UiKit::violet, {0, 0}, {146, 146},
                 Text::HAlign::Center);
    Node* pictNode = UiKit::Place(frame, "Pict", {8, 8}, {130, 130});
    menu->pict = pictNode->AddBehaviour<Image>();
    menu->pict->preserveAspect = true;
    menu->pict->cornerRadius = 65;  // round, inside the ring
    menu->nameT =
        UiKit::Label(card, "Name", "", 44, Text::FontFace::Title, UiKit::white, {196, 22}, {480, 56});

    Node* lv = UiKit::Place(card, "Level", {196, 88}, {120, 44});
    UiKit::Plate(lv, UiKit::gold, 22);
    menu->levelT = UiKit::Label(lv, "Text", "Lv.1", 28, Text::FontFace::Title, UiKit::outline, {0, 0},
                                {120, 44}, Text::HAlign::Center);

    Node* bar = UiKit::Place(card, "ExpBar", {334, 100}, {342, 22});
    UiKit::Plate(bar, UiKit::outline.WithAlpha(0.8f), 11);
    Node* fill = UiKit::Place(bar, "Fill", {0, 0}, {342, 22});
    menu->expImg = UiKit::Plate(fill, UiKit::cyan, 11);
    // The bar keeps its full width, and only the drawn share changes with fillAmount: 0.5 shows
    // 171 of the 342.
    menu->expImg->fillMethod = Image::FillMethod::Horizontal;
    menu->expImg->fillAmount = 0;
    menu->expT =
        UiKit::Label(card, "Exp", "0/0", 24, Text::FontFace::Body, UiKit::secondary, {334, 128}, {342, 32});
    (void)engine;
}

void BuildCoins(Engine& engine, Node* canvas, MenuS* menu) {
    // The right edge is 1430 + 450 = 1880. The free coins button, the song card, the start button
    // and the round buttons all end there too, so a change of width here needs a matching x.
    Node* pill = UiKit::Place(canvas, "Coins", {1430, 40}, {450, 96});
    UiKit::Glass(pill, 48);
    Node* icon = UiKit::Place(pill, "Icon", {18, 14}, {68, 68});
    auto* coin = icon->AddBehaviour<Image>();
    coin->picture = Assets::Of(engine).Picture("pict/coin.png");
    coin->preserveAspect = true;
    menu->coinT =
        UiKit::Label(pill, "Value", "0", 52, Text::FontFace::Title, UiKit::gold, {100, 10}, {230, 76});
    // Digits of equal width keep the number from jittering as it counts, and with bestFit off its
    // size doesn't change as it gets longer.
    menu->coinT->tabularDigits = true;
    menu->coinT->bestFit = false;
    // The pivot moves to the middle of the left edge, so a change of scale grows the number to the
    // right and not over the icon. The position is restated to keep the label where it was: top 10
    // plus half of the height 76 is 48.
    menu->coinT->node->pivot = {0, 0.5f};
    menu->coinT->node->anchoredPosition = {100, 48};

    // The coins that arrive rise as "+N" just left of the counter, clear of its number.
    Node* gain = UiKit::Place(pill, "Gain", {-210, 26}, {190, 64});
    menu->coinGainT = UiKit::Write(gain, "", 48, Text::FontFace::Title, UiKit::lime, Text::HAlign::Right, 3);
    // The resting place is recorded here, before anything moves the node, so that each rise can
    // start from the same point. The text ends 20 left of the pill.
    menu->coinGainFrom = gain->anchoredPosition;
    gain->SetActive(false);

    Node* plus = UiKit::Place(pill, "Buy", {350, 12}, {72, 72});
    UiKit::Plate(plus, UiKit::lime, 36);
    menu->buyBtn = plus->AddBehaviour<Button>();
    UiKit::Label(plus, "Plus", "+", 52, Text::FontFace::Title, UiKit::outline, {0, -2}, {72, 72},
                 Text::HAlign::Center);

    Node* free = UiKit::Place(canvas, "FreeCoin", {1590, 146}, {290, 64});
    auto* freeImg = UiKit::Plate(free, UiKit::violet.WithAlpha(0.9f), 32);
    freeImg->outlineWidth = 2;
    freeImg->outlineColor = UiKit::gold;
    menu->freeCoinBtn = free->AddBehaviour<Button>();
    UiKit::Label(free, "Caption", "FREE COINS", 30, Text::FontFace::Title, UiKit::white, {0, 0}, {290, 64},
                 Text::HAlign::Center);
}

void BuildButtons(Node* canvas, MenuS* menu) {
    const Vec2 size{400, 104};
    float y = 262;
    // Returns the current y and then moves on by 118, the card's 104 and a gap of 14. The cards
    // land at 262, 380, 498, 616 and 734, so the order of the calls below is the order of the
    // column, and a card inserted between them pushes the rest down.
    auto next = [&y] {
        const float at = y;
        y += 118;
        return at;
    };
    menu->trackBtn =
        CardButton(canvas, "TrackBtn", "TRACKS", "Pick the song", {40, next()}, size, UiKit::cyan);
    menu->selectCharaBtn =
        CardButton(canvas, "CharaBtn", "DANCERS", "Choose who dances", {40, next()}, size, UiKit::magenta);
    menu->rankBtn = CardButton(canvas, "RankBtn", "RANKING", "The top ten", {40, next()}, size, UiKit::gold);
    menu->couponBtn =
        CardButton(canvas, "CouponBtn", "COUPON", "Redeem a code", {40, next()}, size, UiKit::lime);

    // The PvP button: caption, hint, then (child 2) the level badge the menu drops from level 5.
    menu->pvpBtn =
        CardButton(canvas, "PvpBtn", "PVP", "Dance against a player", {40, next()}, size, UiKit::violet);
    menu->pvpBtn->node->Child(0)->SetSiblingIndex(3);  // the accent stripe goes after the badge
    // Beside the caption, above the hint line, so it covers no text.
    Node* badge = UiKit::Place(menu->pvpBtn->node, "Badge", {150, 14}, {90, 40});
    // With the stripe moved to the end, the order is Caption, Hint, Accent. The badge is appended
    // after it and then moved to index 2, giving Caption, Hint, Badge, Accent. It is found by
    // position, so anything new on this card has to go after it.
    badge->SetSiblingIndex(2);
    UiKit::Plate(badge, UiKit::gold, 20);
    UiKit::Label(badge, "Text", "Lv.3", 24, Text::FontFace::Title, UiKit::outline, {0, 0}, {90, 40},
                 Text::HAlign::Center);

    // The big start, under the song that will play.
    Node* song = UiKit::Place(canvas, "Song", {1380, 752}, {500, 128});
    UiKit::Glass(song, 16);
    UiKit::Label(song, "Heading", "NOW PLAYING", 24, Text::FontFace::Title, UiKit::magenta, {28, 14},
                 {440, 30});
    menu->songT = UiKit::Label(song, "Name", "", 32, Text::FontFace::Body, UiKit::white, {28, 42}, {444, 80});
    menu->songT->lineSpacing = 1.05f;
    // The song card ends at 752 + 128 = 880, so the button follows 12 below it.
    menu->startBtn = WideButton(canvas, "StartBtn", "START", {1380, 892}, {500, 140}, UiKit::magenta, 72);

    // Round buttons along the right edge, with room under each caption for the vote's pulse.
    constexpr float roundSize = 104;
    // The round buttons are 178 apart. Each takes 140 with its caption, which leaves 38 before the
    // next one; the last caption ends at 732, just above the song card at 752.
    menu->voteBtn = RoundButton(canvas, "VoteBtn", "+1", "VOTE", {1776, 236}, UiKit::gold, roundSize);
    auto* pulse = menu->voteBtn->node->AddBehaviour<AnimScale>();
    pulse->rect = menu->voteBtn->node;
    // The pulse has to scale about the centre, so the pivot moves there. The position then shifts
    // by half the size, 52 each way, from {1776, 236} to {1828, 288}; without that the button
    // would jump up and left.
    menu->voteBtn->node->pivot = {0.5f, 0.5f};
    menu->voteBtn->node->anchoredPosition =
        menu->voteBtn->node->anchoredPosition + Vec2{roundSize / 2, roundSize / 2};
    menu->fbBtn = RoundButton(canvas, "FbBtn", "f", "STUDIO", {1776, 414}, UiKit::cyan, roundSize);
    menu->creditBtn = RoundButton(canvas, "CreditBtn", "i", "CREDITS", {1776, 592}, UiKit::violet, roundSize);
}

void BuildTitle(Node* canvas) {
    // The title spans 760 to 1160, so its centre is at 960, the same as that of the stage camera's
    // viewport.
    Text* t = UiKit::Label(canvas, "Logo", "beatstage", 76, Text::FontFace::Title, UiKit::white, {760, 40},
                           {400, 100}, Text::HAlign::Center);
    t->outlineWidth = 3;
    t->outlineColor = UiKit::magenta;
}

TrackS* BuildTrackPanel(Node* canvas) {
    UiKit::Panel p = UiKit::MakePanel(canvas, "TrackS", "TRACKS", {1240, 920});
    auto* track = p.root->AddBehaviour<TrackS>();
    // Only the template's name is kept. The rows are made from it later, so the list starts empty
    // and Register has to have run by then.
    track->trackPref = MenuScene::trackRowTemplate;
    // The headings sit in the panel's body and not in the list, so they stay put while the rows
    // scroll under them. Their offsets are those of the columns in BuildTrackRow.
    Node* heads = UiKit::Place(p.body, "Heads", {0, 0}, {trackRowSize.x, 30});
    UiKit::Label(heads, "Song", "SONG", 22, Text::FontFace::Title, UiKit::secondary, {116, 0}, {300, 30});
    UiKit::Label(heads, "Length", "LENGTH", 22, Text::FontFace::Title, UiKit::secondary, {650, 0}, {120, 30});
    UiKit::Label(heads, "Level", "LEVEL", 22, Text::FontFace::Title, UiKit::secondary, {770, 0}, {140, 30},
                 Text::HAlign::Center);
    UiKit::Label(heads, "Best", "BEST", 22, Text::FontFace::Title, UiKit::secondary, {920, 0}, {180, 30},
                 Text::HAlign::Right);
    // The rows scroll inside the panel; the indicator runs in the margin right of them.
    ScrollView* list = UiKit::ScrollList(p.body, "List", "Rows", {0, 40}, {trackRowSize.x + 40, 730});
    // The list is 40 wider than its content, and that difference is the margin for the indicator.
    list->content->size.x = trackRowSize.x;
    track->rectCont = list->content;
    track->scroll = list;
    // The behaviour's pointer is captured by value. The Panel struct is a local and is gone by the
    // time of a click, so a reference to it must not be kept here.
    p.close->AddListener([track] { track->ClickClose(); });
    return track;
}

CharaSelectS* BuildCharaPanel(Node* canvas) {
    UiKit::Panel p = UiKit::MakePanel(canvas, "CharaSelectS", "DANCERS", {1160, 1040});
    auto* chara = p.root->AddBehaviour<CharaSelectS>();
    chara->charIPref = MenuScene::charaCellTemplate;
    // Three cells of 330 and two gaps of 30 make 1050. The 30 is the same gap that BuildCharaCell
    // uses to place the cells, so the two have to change together.
    const float gridWidth = charaColumns * charaCellSize.x + (charaColumns - 1) * 30;
    ScrollView* grid = UiKit::ScrollList(p.body, "Grid", "Cells", {0, 0}, {1080, 890});
    // Centres the grid in the width that remains once 24 is set aside: (1080 - 24 - 1050) / 2 = 3.
    grid->content->anchoredPosition.x = (1080 - 24 - gridWidth) / 2;
    grid->content->size.x = gridWidth;
    // Has to match the column count by which the cells place themselves.
    grid->columns = charaColumns;
    chara->rectCont = grid->content;
    chara->scroll = grid;
    p.close->AddListener([chara] { chara->ClickClose(); });
    return chara;
}

// The cover of a promoted game, drawn from plates: Neon Drift's night road under a low sun, Tile
// Tempo's floor of lit tiles.
void DrawNeonDriftCover(Node* art) {
    // The sky is the art node's own plate and the rest are its children. Later pieces cover
    // earlier ones, so the car comes after the road and its marks. The coordinates assume the 120
    // by 120 square that BuildExitDialog passes in.
    auto* sky = UiKit::Plate(art, UiKit::cyan, 24);
    sky->gradient = true;
    sky->gradientTop = Color::Hex(0x2B1656);
    sky->gradientBottom = Color::Hex(0xFF3CAC);
    UiKit::Plate(UiKit::Place(art, "Sun", {36, 18}, {48, 48}), UiKit::gold, 24);
    // The road narrows towards the horizon; its lane marks in cyan.
    UiKit::Plate(UiKit::Place(art, "Road", {10, 70}, {100, 44}), UiKit::outline.WithAlpha(0.85f), 6);
    // The marks widen towards the viewer, 8, 12 and 16, while x steps back by 2 each time, 56, 54
    // and 52. All of them stay centred on x 60, the middle of the art.
    for (int i = 0; i < 3; ++i)
        UiKit::Plate(UiKit::Place(art, "Lane", {56.0f - 2 * i, 76.0f + 12 * i}, {8.0f + 4 * i, 6}),
                     UiKit::cyan, 2);
    Node* car = UiKit::Place(art, "Car", {30, 86}, {44, 18});
    UiKit::Plate(car, UiKit::lime, 8);
    // A child of the car, so it is placed relative to it: 6 wider on each side and reaching 2
    // below its bottom edge.
    UiKit::Plate(UiKit::Place(car, "Glow", {-6, 14}, {56, 6}), UiKit::cyan.WithAlpha(0.7f), 3);
}

void DrawTileTempoCover(Node* art) {
    auto* floor = UiKit::Plate(art, UiKit::backgroundBottom, 24);
    floor->outlineWidth = 2;
    floor->outlineColor = UiKit::lime.WithAlpha(0.6f);
    const Color lit[] = {UiKit::lime, UiKit::gold, UiKit::magenta, UiKit::cyan, UiKit::violet};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Neighbours never share a colour, since a step right adds 2 and a step down adds 3,
            // modulo 5. The rows come out as 0 2 4, 3 0 2 and 1 3 0. The checkerboard test then
            // lights five of the nine tiles and leaves the others faint.
            const int k = (row * 3 + col * 2) % 5;
            const bool on = (row + col) % 2 == 0;
            UiKit::Plate(UiKit::Place(art, "Tile", {14.0f + 32 * col, 14.0f + 32 * row}, {28, 28}),
                         on ? lit[k] : lit[k].WithAlpha(0.25f), 6);
        }
}

ExitS* BuildExitDialog(Node* canvas) {
    UiKit::Panel p = UiKit::MakePanel(canvas, "ExitS", "LEAVE THE PARTY?", {1000, 640});
    auto* exit = p.root->AddBehaviour<ExitS>();
    // The round close button of the header: the same as STAY.
    p.close->AddListener([exit] { exit->ClickNO(); });
    UiKit::Label(p.body, "Ask", "The stage will wait for you. Before you go, meet our other games:", 30,
                 Text::FontFace::Body, UiKit::secondary, {0, 0}, {920, 80}, Text::HAlign::Center);
    // Makes one card and returns its button. The two cards are 440 wide at x 0 and 480, which
    // fills the 920 of the body and lines up with QUIT and STAY below. The cover is a plain
    // function that draws into the art node it is given.
    auto promoted = [&](const char* name, const char* title, const char* line, float x, Color accent,
                        void (*cover)(Node*)) {
        Node* card = UiKit::Place(p.body, name, {x, 100}, {440, 220});
        UiKit::Glass(card, 16)->outlineColor = accent;
        cover(UiKit::Place(card, "Art", {24, 50}, {120, 120}));
        UiKit::Label(card, "Title", title, 36, Text::FontFace::Title, UiKit::white, {164, 40}, {256, 48});
        UiKit::Label(card, "Line", line, 24, Text::FontFace::Body, UiKit::secondary, {164, 92}, {256, 64});
        UiKit::Label(card, "Store", "GET IT", 24, Text::FontFace::Title, accent, {164, 160}, {256, 34});
        return card->AddBehaviour<Button>();
    };
    exit->mgBtn0 = promoted("Game1", "Neon Drift", "Race the night city", 0, UiKit::cyan, DrawNeonDriftCover);
    exit->mgBtn1 =
        promoted("Game2", "Tile Tempo", "A puzzle on the beat", 480, UiKit::lime, DrawTileTempoCover);
    exit->OkBtn = WideButton(p.body, "OkBtn", "QUIT", {0, 360}, {440, 110}, UiKit::magenta);
    exit->NoBtn = WideButton(p.body, "NoBtn", "STAY", {480, 360}, {440, 110}, UiKit::cyan);
    // The links are read once, while the dialog is built, so ApplySettings has to come before
    // Build for them to arrive.
    exit->mgUrl0 = MenuScene::Config().promotedGame1Url;
    exit->mgUrl1 = MenuScene::Config().promotedGame2Url;
    return exit;
}

CreditS* BuildCredits(Node* canvas) {
    UiKit::Panel p = UiKit::MakePanel(canvas, "CreditS", "CREDITS", {1100, 900});
    auto* credit = p.root->AddBehaviour<CreditS>();
    p.close->AddListener([credit] { credit->ClickClose(); });
    TextResource text;
    text.Load("credits.json");
    const JsonNode doc = JsonNode::Parse(text.Text());
    UiKit::Label(p.body, "Studio", doc["studio"].AsText(), 52, Text::FontFace::Title, UiKit::gold, {0, 0},
                 {1020, 70}, Text::HAlign::Center);
    // The whole list scrolls under the studio's name: the roles, then the libraries and fonts
    // with their licences, a heading where a section begins.
    ScrollView* list = UiKit::ScrollList(p.body, "List", "Lines", {0, 84}, {1020, 660});
    // Leaves 40 of the list's width free beside the lines.
    list->content->size.x = 980;
    const JsonNode lines = doc["list"];
    float y = 0;
    std::string section;
    for (int i = 0; i < lines.Count(); ++i) {
        const JsonNode line = lines[static_cast<size_t>(i)];
        const std::string heading = line["section"].AsText();
        // A heading appears only where the section differs from the last one, so the entries of a
        // section have to stand together in the resource: sections A, B, A would give the heading
        // A twice. An entry without a section stays under the current heading.
        if (!heading.empty() && heading != section) {
            section = heading;
            // The extra gap is skipped at the very top. With two lines in the first section, y
            // runs 52, 102, 152; the next heading goes to 170 and its first line to 222.
            if (y > 0) y += 18;
            Node* head = UiKit::Place(list->content, "Section", {0, y}, {980, 44});
            UiKit::Label(head, "Text", heading, 30, Text::FontFace::Title, UiKit::cyan, {0, 0}, {980, 44},
                         Text::HAlign::Center);
            y += 52;
        }
        Node* row = UiKit::Place(list->content, "Line", {0, y}, {980, 46});
        // Roles end at 470 and names begin at 500, so the two columns face each other across a
        // gutter of 30.
        UiKit::Label(row, "Role", line["role"].AsText(), 26, Text::FontFace::Title, UiKit::magenta, {0, 0},
                     {470, 46}, Text::HAlign::Right);
        UiKit::Label(row, "Name", line["name"].AsText(), 26, Text::FontFace::Body, UiKit::white, {500, 0},
                     {480, 46});
        y += 50;
    }
    return credit;
}

// The PvP panel: matchmaking starts each time it shows; its text tells how the search goes.
PVPS* BuildPvpPanel(Node* canvas) {
    UiKit::Panel p = UiKit::MakePanel(canvas, "PVPS", "DANCE BATTLE", {1000, 620});
    // Matchmaking lives as long as the menu, shown or not: leaving a room ends in a notification
    // that must still reach it after the panel has closed.
    auto* connect = canvas->CreateChild("PVPConnectS")->AddBehaviour<PVPConnectS>();
    connect->applicationId = MenuScene::Config().roomsAppId;
    auto* pvp = p.root->AddBehaviour<PVPS>();
    // The panel and the matchmaking are separate nodes under the canvas, so the panel is given a
    // pointer to reach it.
    pvp->pvpConS = connect;
    p.close->AddListener([pvp] { pvp->ClickClose(); });
    UiKit::Label(p.body, "Hint", "Two dancers, one stage: the best score wins.", 30, Text::FontFace::Body,
                 UiKit::secondary, {0, 10}, {920, 50}, Text::HAlign::Center);
    // The label belongs to the panel, but it is the matchmaking that holds it and reports its
    // progress there.
    connect->infoT = UiKit::Label(p.body, "InfoT", "Connecting..", 48, Text::FontFace::Title, UiKit::white,
                                  {0, 120}, {920, 300}, Text::HAlign::Center);
    return pvp;
}

void BuildStage(Engine& engine, MenuM* menu) {
    Node* stage = engine.CreateNode("Stage");
    auto* camera = stage->AddBehaviour<Camera>();
    camera->viewport = {560, 140, 800, 860};
    camera->focus = {0, 1.35f, 0};
    // At 200 pixels to a unit, the viewport of 800 by 860 shows 4 by 4.3 units of the stage.
    camera->unitsPerPixel = 1.0f / 200;
    // The backdrop, the floor and the lights all take their beat from this one player, which keeps
    // them in step with each other. Without a SoundS the source is null.
    const AudioSource* music = SoundS::Instance ? SoundS::Instance->BgmPlayer(SoundS::bgmMenu) : nullptr;
    // The renderer paints the indigo sky; the stage draws over it, the interface over both.
    auto* backdrop = stage->CreateChild("Backdrop")->AddBehaviour<StageBackdrop>();
    backdrop->sortingOrder = -200;
    // Further back and narrower than the match's, so the light towers stand between the menu's
    // cards and its right-hand buttons, not behind them.
    backdrop->depth = 12;
    backdrop->archRadius = 3.6f;
    backdrop->towerGap = 0.9f;
    backdrop->beat.source = music;
    auto* floor = stage->CreateChild("Floor")->AddBehaviour<StageFloor>();
    floor->sortingOrder = -100;
    floor->beat.source = music;
    auto* lights = stage->CreateChild("Spotlights")->AddBehaviour<StageSpotlights>();
    lights->sortingOrder = -50;
    lights->beat.source = music;
    lights->cone = Assets::Of(engine).Picture("pict/spotlight.png");
    // The first two lights mirror each other about x = 0, from 4.5 out to 0.6 beside the middle.
    // The third comes from higher up on the centre line.
    lights->lights = {
        {{-4.5f, 6.5f, 2}, {-0.6f, 0, 0}, UiKit::magenta.WithAlpha(0.55f), 14, 0},
        {{4.5f, 6.5f, 2}, {0.6f, 0, 0}, UiKit::cyan.WithAlpha(0.55f), 14, 0.5f},
        {{0, 7.5f, 4}, {0, 0, 0.5f}, UiKit::violet.WithAlpha(0.45f), 8, 0.25f},
    };

    menu->posChara = stage->CreateChild("PosChara");
    menu->animMenu = DancerMoves::MenuController();
    // The names are built just as Register builds the one it looks up, prefix plus _id. Without a
    // character list the menu gets no dancers here. The loop appends, so it counts on the fresh
    // MenuM that Build passes in.
    if (ListCharacter::Instance)
        for (const auto& c : ListCharacter::Instance->DtCharacterList)
            menu->ListCharaPref.push_back(std::string(DancerTemplates::prefix) + c._id);
}

}  // namespace

MenuScene::Options& MenuScene::Config() {
    // Created on the first call and kept until the program ends, so it can be used at any point of
    // the startup, and every caller shares the same object.
    static Options options;
    return options;
}

void MenuScene::ApplySettings(const Settings& settings, const GameSettings& game) {
    Options& o = Config();
    // The links and the rooms id are kept apart from the game settings stored below. ApplyLive
    // replaces only settings and game, so these stay as they were set here.
    o.studioPageUrl = game.studioPageUrl;
    o.votePostUrl = game.votePostUrl;
    o.promotedGame1Url = game.promotedGame1Url;
    o.promotedGame2Url = game.promotedGame2Url;
    o.settings = settings;
    o.game = game;
    o.roomsAppId = game.roomsAppId;
}

void MenuScene::ApplyLive(const Settings& s, const GameSettings& game) {
    // Stored first and without any condition, so the values are kept even when there is no App or
    // Engine to apply them to, and a menu built later starts from them.
    Config().settings = s;
    Config().game = game;
    if (App* app = App::Current()) {
        app->Audio().SetBusVolume(AudioBus::Music, s.musicVolume);
        app->Audio().SetBusVolume(AudioBus::Effects, s.effectsVolume);
        app->ApplyWindow(s.fullscreen, s.windowWidth, s.windowHeight);
    }
    // The next match takes the offset and shows the keys; the keys work at once.
    GameScene::Config().inputOffsetMs = static_cast<float>(s.inputOffsetMs);
    // The order is positional: left, up, right, down, beat.
    GameScene::Config().keys = {game.keyLeft, game.keyUp, game.keyRight, game.keyDown, game.keyBeat};
    if (Engine* engine = Engine::Current())
        if (InputSystem* input = InputSystem::Of(*engine)) {
            game.BindKeys(*input);
            // The back key comes from Settings and not from GameSettings, so BindKeys, called on
            // the latter, is followed by a binding of its own.
            input->Bind("back", s.keyBack);
        }
}

void MenuScene::Register(Engine& engine) {
    engine.RegisterScene(name, [](Engine& e) { Build(e); });
    // The templates are stored in the engine itself, so the reference they capture refers to the
    // object that holds them.
    engine.RegisterTemplate(trackRowTemplate,
                            [&engine](Node* parent) { return BuildTrackRow(engine, parent); });
    engine.RegisterTemplate(charaCellTemplate,
                            [&engine](Node* parent) { return BuildCharaCell(engine, parent); });
    // The dancers' templates are the match's; the menu registers them when it comes first.
    const auto* chars = ListCharacter::Instance;
    // The first dancer's template stands for the whole set: if it is there, the match has already
    // registered them and nothing is done twice. The test for an empty list has to come before
    // front(), which must not be called on one.
    if (chars && !chars->DtCharacterList.empty() &&
        !engine.HasTemplate(std::string(DancerTemplates::prefix) + chars->DtCharacterList.front()._id))
        DancerTemplates::RegisterAll(engine);
}

void MenuScene::Build(Engine& engine) {
    // A named local, so the scope lasts until Build returns; an unnamed temporary would end on
    // this very line.
    Engine::BuildScope scope(engine);
    Node* control = engine.CreateNode("MenuM");
    auto* menu = control->AddBehaviour<MenuM>();
    BuildStage(engine, menu);

    Node* canvas = engine.CreateNode("Canvas");
    // Anchored to opposite corners with no size of its own, the canvas follows the size of its
    // parent.
    canvas->anchorMin = {0, 0};
    canvas->anchorMax = {1, 1};
    canvas->size = {0, 0};

    // The main screen is the canvas's first child and the panels come after it as siblings, which
    // puts them on top.
    Node* main = UiKit::Fill(canvas, "MenuS");
    auto* menuS = main->AddBehaviour<MenuS>();
    menuS->fbPageUrl = Config().studioPageUrl;
    menuS->votePostUrl = Config().votePostUrl;
    menu->menuS = menuS;
    BuildTitle(main);
    BuildProfile(engine, main, menuS);
    BuildCoins(engine, main, menuS);
    BuildButtons(main, menuS);

    menu->trackS = BuildTrackPanel(canvas)->node;
    menu->charaSelectS = BuildCharaPanel(canvas)->node;
    // The shop's panels lay themselves out.
    menu->buyS = BuyS::BuildPanel(engine, canvas);
    // The slide callback is set only if the shop gave a node that carries a BuyS; otherwise
    // buySlide stays as it was.
    if (auto* buy = menu->buyS ? menu->buyS->Get<BuyS>() : nullptr)
        menu->buySlide = [buy](int tab) { buy->SetSlide(tab); };
    menu->couponS = CouponS::BuildPanel(engine, canvas);
    menu->freeCoinVideoAdS = FreeCoinVideoAdS::BuildPanel(engine, canvas);
    menu->rankS = RankS::BuildPanel(engine, canvas);
    ProfileS* profile = ProfileS::BuildPanel(canvas);
    menu->profileS = profile->node;
    // New player data reaches the profile card through this callback, so an open card can redraw
    // itself.
    menu->onPlayerData = [profile] { profile->Refresh(); };
    menu->creditS = BuildCredits(canvas)->node;
    menu->pvpS = BuildPvpPanel(canvas)->node;
    menu->exitS = BuildExitDialog(canvas)->node;

    // The settings: a gear at the top, left of the coins; the panel writes the settings file.
    SettingS* settingPanel = SettingS::BuildPanel(engine, canvas);
    // ApplyLive keeps Config up to date, so a menu built again after a change shows the changed
    // values here and not those from the start.
    settingPanel->settings = Config().settings;
    settingPanel->game = Config().game;
    settingPanel->file = Config().settings.settingsFile;
    // The match track's player is idle in the menu, and its clock is the one the match judges by.
    settingPanel->calibrationS->clickPlayer = SongS::Instance ? SongS::Instance->audioBgmPlay : nullptr;
    // MenuM is looked up when the panel closes and not captured now, so the call does nothing if
    // no menu exists by then.
    settingPanel->onClose = [] {
        if (MenuM::Instance) MenuM::Instance->ShowSettingS(false);
    };
    // A change goes through ApplyLive, which updates Config, the volumes, the window and the keys
    // without building the scene again.
    settingPanel->onApply = [](const Settings& s, const GameSettings& game) { ApplyLive(s, game); };
    // MenuM takes the SettingS itself here, while the panels above are handed over as nodes.
    menu->settingS = settingPanel;
    Button* gear = RoundButton(main, "SettingBtn", "", "SETTINGS", {1286, 46}, UiKit::secondary, 96);
    // Its icon: three sliders, each with its knob somewhere else.
    const float knobs[] = {-10, 11, -3};
    // The sliders lie at -15, 0 and 15 from the button's centre. Each knob is made after its bar,
    // so it covers it. The furthest one reaches 11 + 7.5 = 18.5, inside the bar's half width of
    // 23.
    for (int i = 0; i < 3; ++i) {
        const float y = -15.0f + 15.0f * static_cast<float>(i);
        UiKit::Plate(UiKit::PlaceCentred(gear->node, "Slider", {0, y}, {46, 5}), UiKit::secondary, 2.5f);
        Image* knob = UiKit::Plate(UiKit::PlaceCentred(gear->node, "Knob", {knobs[i], y}, {15, 15}),
                                   UiKit::outline, 7.5f);
        knob->outlineWidth = 3;
        knob->outlineColor = UiKit::cyan;
    }
    gear->AddListener([] {
        if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
        if (MenuM::Instance) MenuM::Instance->ShowSettingS(true);
    });

    // The name dialog goes last, over every panel.
    if (auto* nameDialog = InputNameUserS::BuildPanel(canvas)) {
        // The dialog reaches the menu only through these two hooks, and both do nothing while
        // there is no MenuM.
        nameDialog->showInputNameS = [](bool val) {
            if (MenuM::Instance) MenuM::Instance->ShowInputNameS(val);
        };
        nameDialog->getPlayerData = [] {
            if (MenuM::Instance) MenuM::Instance->GetPlayerData();
        };
        menu->inputNameUserS = nameDialog->node;
        // Hidden once its hooks are set and MenuM has its node, so the scene starts without the
        // dialog on top.
        nameDialog->node->SetActive(false);
    }
}

}  // namespace bs
