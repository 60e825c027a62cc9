/*
 * Builds the two-dancer-capable match scene entirely in code. Build creates the GameM controller
 * first, then the stage, the HUD and the panels that lie over the match; the Build... helpers
 * create nodes and store pointers to them in GameM, UIS and the panel behaviours, which drive them
 * afterwards. Before that, ApplySettings puts the input offset and key names into the shared
 * options and SetMatch writes the chosen track and dancer to GlobalVarS, so both have to run
 * before Build for their values to count. Overlays are built hidden and wait to be activated.
 */
#include "scenes/GameScene.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraTargetGroup.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/ComboS.h"
#include "match/ContinueS.h"
#include "match/GameM.h"
#include "match/LvlS.h"
#include "match/MissPipsS.h"
#include "match/PauseS.h"
#include "match/QItemS.h"
#include "match/QuestionS.h"
#include "match/ReadyGoS.h"
#include "match/ResultS.h"
#include "match/ScoreS.h"
#include "match/UIS.h"
#include "match/ValueS.h"
#include "match/stage/StageBackdrop.h"
#include "match/stage/StageCrowd.h"
#include "match/stage/StageFloor.h"
#include "match/stage/StageSpotlights.h"
#include "platform/SocialLoginSdk.h"
#include "profile/GameSettings.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "pvp/CharPrepUIS.h"
#include "pvp/PrepareS.h"
#include "sound/SongS.h"
#include "ui/AnimShowUI.h"
#include "ui/UiKit.h"

namespace bs {

namespace {

constexpr Text::FontFace kTitle = Text::FontFace::Title;
constexpr Text::FontFace kBody = Text::FontFace::Body;

// ---- building blocks ------------------------------------------------------------------------

// A child of a full-canvas parent whose centre sits at a canvas point.
Node* PlaceOnCanvas(Node* parent, const char* name, Vec2 canvasPoint, Vec2 size) {
    // Both anchors sit on the parent's top-left corner, so anchoredPosition reads directly as
    // canvas coordinates with y growing downwards. On the 1920-wide canvas an x of 960 is the
    // middle.
    Node* n = parent->CreateChild(name);
    n->anchorMin = n->anchorMax = {0, 0};
    n->anchoredPosition = canvasPoint;
    n->size = size;
    return n;
}

// A face label over its drop shadow, both filling the parent: {face, shadow}.
std::array<Text*, 2> ShadowedLabel(Node* parent, std::string text, float size, Color face, Color shadow,
                                   Vec2 shadowOffset, Text::HAlign align = Text::HAlign::Center,
                                   float outline = 3) {
    // The shadow is created before the face so that the face lies over it. Callers rely on the
    // returned order: index 0 is the face and index 1 the shadow.
    Node* s = parent->CreateChild("Shadow");
    // Opposite insets move the rectangle without resizing it: an offset of {3, 4} gives 3, 4, -3,
    // -4, which is the parent's own size shifted 3 right and 4 down.
    RectLayout::Stretch(*s, shadowOffset.x, shadowOffset.y, -shadowOffset.x, -shadowOffset.y);
    Text* shadowT = UiKit::Write(s, text, size, kTitle, shadow, align, 0);
    Node* f = UiKit::Fill(parent, "Face");
    // The text is moved only here, after the shadow has been written from it; swapping the two
    // writes would leave the shadow with a moved-from string.
    Text* faceT = UiKit::Write(f, std::move(text), size, kTitle, face, align, outline);
    return {faceT, shadowT};
}

// Pops the element in (from a fifth of its size, fading in) each time its panel is shown.
void PopsIn(Node* n) {
    auto* pop = n->AddBehaviour<AnimShowUI>();
    pop->cg = n->AddBehaviour<CanvasGroup>();
    pop->rect = n;
}

// Loads through the engine's Assets, with names given relative to the pict folder.
std::shared_ptr<Texture> Pict(Engine& engine, const std::string& file) {
    return Assets::Of(engine).Picture("pict/" + file);
}

// preserveAspect is switched off by callers whose picture must fill its rectangle, such as glows
// stretched wide; a null picture is accepted for an image that gets its content later.
Image* AddPicture(Node* n, std::shared_ptr<Texture> picture, bool preserveAspect = true) {
    auto* img = n->AddBehaviour<Image>();
    img->picture = std::move(picture);
    img->preserveAspect = preserveAspect;
    return img;
}

// A small badge at a button's lower right with the keys that press it.
void KeyTag(Node* parent, Vec2 pos, const std::string& hint) {
    // A control with no key bound gets no badge, since KeyHint gives an empty text for an empty
    // list.
    if (hint.empty()) return;
    // The width is estimated from the byte count, not measured: "SPACE" gives 15 * 5 + 20 = 95, a
    // single letter gives 35 and is raised to the minimum of 44. An arrow is three bytes in UTF-8,
    // so it alone counts as 65.
    const float width = std::max(44.0f, 15.0f * static_cast<float>(hint.size()) + 20.0f);
    Node* tag = UiKit::PlaceCentred(parent, "Keys", pos, {width, 34});
    auto* back = UiKit::Plate(tag, UiKit::outline.WithAlpha(0.88f), 17);
    back->outlineWidth = 2;
    back->outlineColor = UiKit::border;
    Node* t = tag->CreateChild("Text");
    RectLayout::Stretch(*t, 0, -1, 0, 0);
    UiKit::Write(t, hint, 22, kBody, UiKit::white, Text::HAlign::Center, 0);
}

// The shared look of the dialog buttons. The caller stores the returned button in the panel's
// behaviour; nothing here attaches an action to it.
Button* WideButton(Node* parent, const char* name, Vec2 pos, const char* caption, Color textColor) {
    Node* n = UiKit::PlaceCentred(parent, name, pos, {320, 96});
    Button* button = UiKit::WideButton(n, UiKit::white, UiKit::white, 0);
    Node* t = n->CreateChild("Text");
    RectLayout::Stretch(*t, 0, -4, 0, 0);
    UiKit::Write(t, caption, 44, kTitle, textColor, Text::HAlign::Center, 3);
    return button;
}

// ---- the stage ------------------------------------------------------------------------------

struct StageParts {
    // The pieces of the stage that GameM needs: the camera's target group and the node at the
    // stage's origin. Both nodes belong to the engine's scene, so these are plain pointers.
    CameraTargetGroup* ctg = nullptr;
    Node* charaPos = nullptr;
};

StageParts BuildStage(Engine& engine) {
    StageParts parts;
    Node* stage = engine.CreateNode("Stage");
    auto* camera = stage->AddBehaviour<Camera>();
    parts.ctg = stage->AddBehaviour<CameraTargetGroup>();
    camera->group = parts.ctg;
    // Member 0 is the local dancer, member 1 the opponent's in a two-player match; both keep
    // the room a lone dancer needs until a match narrows them.
    parts.ctg->members = {CameraTargetGroup::Member{nullptr, 1, 1.7f},
                          CameraTargetGroup::Member{nullptr, 1, 1.7f}};

    // The backdrop, floor, spotlights and crowd all follow this one audio source, so they stay on
    // the same beat. It is null when there is no SongS, and the stage is built all the same.
    const AudioSource* music = SongS::Instance ? SongS::Instance->audioBgmPlay : nullptr;

    auto* backdrop = stage->CreateChild("Backdrop")->AddBehaviour<StageBackdrop>();
    // The sorting orders are spaced out: backdrop -200, floor -100, spotlights -50, crowd 100. A
    // new layer has to pick a number that keeps the crowd in front and the backdrop behind.
    backdrop->sortingOrder = -200;
    backdrop->beat.source = music;

    auto* floor = stage->CreateChild("Floor")->AddBehaviour<StageFloor>();
    floor->sortingOrder = -100;
    floor->beat.source = music;

    auto* lights = stage->CreateChild("Spotlights")->AddBehaviour<StageSpotlights>();
    lights->sortingOrder = -50;
    lights->beat.source = music;
    lights->cone = Pict(engine, "spotlight.png");
    // The outer two lights mirror each other in x, from -6.5 and 6.5 towards -1.6 and 1.6, and the
    // middle one stays at 0. The last value of each entry rises in steps of 0.35, so no two lights
    // share it.
    lights->lights = {
        {{-6.5f, 7.5f, 3}, {-1.6f, 0, 0.6f}, UiKit::magenta, 16, 0.0f},
        {{0, 8.5f, 4}, {0, 0, 1.2f}, UiKit::cyan, 12, 0.35f},
        {{6.5f, 7.5f, 3}, {1.6f, 0, 0.6f}, UiKit::violet, 16, 0.7f},
    };

    parts.charaPos = stage->CreateChild("CharaPos");
    parts.charaPos->position = {0, 0, 0};

    auto* crowd = stage->CreateChild("Crowd")->AddBehaviour<StageCrowd>();
    crowd->sortingOrder = 100;
    crowd->beat.source = music;
    return parts;
}

// ---- the HUD --------------------------------------------------------------------------------

void BuildTopPanel(Engine&, Node* hud, UIS* ui) {
    // Full width, 120 px on screen: the top corners sit above the canvas so only the lower
    // ones show rounded.
    Node* top = hud->CreateChild("TopPanel");
    top->anchorMin = {0, 0};
    top->anchorMax = {1, 0};
    top->pivot = {0.5f, 0};
    // With the pivot on its top edge the panel spans -24 to 120, which leaves 120 units visible.
    // Its children therefore add 24 to their y: 24 + 60 is 60 units below the canvas top, the
    // middle of the visible part.
    top->anchoredPosition = {0, -24};
    top->size = {0, 144};
    ui->tPanel = top;
    Node* glass = top->CreateChild("Glass");
    RectLayout::Stretch(*glass);
    UiKit::Glass(glass);

    Node* title = top->CreateChild("TrackT");
    title->anchorMin = title->anchorMax = {0, 0};
    title->pivot = {0, 0.5f};
    title->anchoredPosition = {44, 24 + 60};
    title->size = {560, 100};
    ui->trackT = UiKit::Write(title, "", 36, kTitle, UiKit::white, Text::HAlign::Left, 3);
    ui->trackT->lineSpacing = 1.05f;
    // A long title shrinks from 36 down to 24 instead of wrapping, because the text already holds
    // its own line break between title and singer and a further line would not suit the panel.
    ui->trackT->bestFit = true;
    ui->trackT->minFontSize = 24;
    ui->trackT->wrap = false;

    // The timer: a dark track with the cyan fill over it.
    Node* timer = top->CreateChild("Timer");
    timer->anchorMin = timer->anchorMax = {0.5f, 0};
    timer->anchoredPosition = {0, 24 + 60};
    timer->size = {760, 18};
    UiKit::Plate(timer, UiKit::outline.WithAlpha(0.9f), 9)->outlineWidth = 0;
    // The glow is created before the fill and the frame, so it lies beneath both. It is stretched
    // to 800 by 60, hence the picture's own proportions are not kept.
    Node* glow = UiKit::PlaceCentred(timer, "Glow", {0, 0}, {800, 60});
    auto* glowImg = AddPicture(glow, Pict(hud->GetEngine(), "glow.png"), false);
    glowImg->color = UiKit::cyan.WithAlpha(0.16f);
    glowImg->additive = true;
    Node* fill = timer->CreateChild("Fill");
    RectLayout::Stretch(*fill);
    ui->timerBarImg = UiKit::Plate(fill, UiKit::cyan, 9);
    ui->timerBarImg->gradient = true;
    ui->timerBarImg->gradientTop = Color::Hex(0x9BEBFF);
    ui->timerBarImg->gradientBottom = Color::Hex(0x1FA8E0);
    ui->timerBarImg->fillMethod = Image::FillMethod::Horizontal;
    ui->timerBarImg->fillOrigin = Image::FillOrigin::Left;
    // The bar starts empty and is uncovered from the left as fillAmount rises; the fill's
    // rectangle itself keeps the full width of the track.
    ui->timerBarImg->fillAmount = 0;
    Node* frame = timer->CreateChild("Frame");
    // Negative insets push the frame 2 units outside the 760 by 18 track, making it 764 by 22. Its
    // corner radius of 11 is half of that height, as 9 is for the track, so the ends stay
    // concentric.
    RectLayout::Stretch(*frame, -2, -2, -2, -2);
    auto* frameImg = UiKit::Plate(frame, UiKit::white.WithAlpha(0), 11);
    frameImg->outlineWidth = 2;
    frameImg->outlineColor = UiKit::border;

    // The misses still allowed, under the timer: magenta pips that empty as they are used.
    Node* pips = top->CreateChild("MissPips");
    pips->anchorMin = pips->anchorMax = {0.5f, 0};
    pips->anchoredPosition = {0, 24 + 99};
    pips->size = {420, 30};
    auto* missPips = pips->AddBehaviour<MissPipsS>();
    missPips->fullColor = UiKit::magenta;
    missPips->emptyColor = UiKit::outline.WithAlpha(0.85f);
    missPips->flashColor = UiKit::white;
    UiKit::Write(UiKit::PlaceCentred(pips, "Caption", {-130, 0}, {160, 30}), "MISSES", 22, kBody,
                 UiKit::secondary, Text::HAlign::Right, 0);
    for (int i = 0; i < 5; ++i) {
        // The centres fall at -28, 6, 40, 74 and 108: 34 apart with 24-unit pips leaves gaps of
        // 10. The caption ends at -130 + 80 = -50, which is also 10 units from the first pip's
        // left edge at -40.
        Node* pip = UiKit::PlaceCentred(pips, "Pip", {-28.0f + 34.0f * static_cast<float>(i), 0}, {24, 24});
        Image* ring = UiKit::Plate(pip, UiKit::white.WithAlpha(0), 12);
        ring->outlineWidth = 2;
        ring->outlineColor = UiKit::magenta.WithAlpha(0.9f);
        Node* fill = UiKit::PlaceCentred(pip, "Fill", {0, 0}, {18, 18});
        // Only the inner plate goes into the list, from left to right. The ring belongs to the pip
        // node itself, so it stays visible when the inner plate changes to the empty colour.
        missPips->pips.push_back(UiKit::Plate(fill, UiKit::magenta, 9));
    }
    ui->missPipsS = missPips;

    // Score and level, right-aligned; each squeezes towards the panel's edge.
    Node* score = top->CreateChild("Score");
    score->anchorMin = score->anchorMax = {1, 0};
    // The pivot lies on the right edge, so scaling the node keeps that edge in place, and the
    // anchor on the panel's right end keeps the score there at other canvas widths.
    score->pivot = {1, 0.5f};
    score->anchoredPosition = {-44, 24 + 40};
    score->size = {420, 70};
    ui->scoreS = score->AddBehaviour<ScoreS>();
    ui->scoreS->rect = score;
    ui->scoreS->scoreT = ShadowedLabel(score, ScoreS::FormatScore(0), 64, UiKit::white,
                                       UiKit::magenta.WithAlpha(0.55f), {3, 4}, Text::HAlign::Right);
    // Digits of equal width keep the number from shifting sideways while it counts. Both labels
    // need it, or the shadow would drift away from the face.
    for (Text* t : ui->scoreS->scoreT) t->tabularDigits = true;

    Node* level = top->CreateChild("Level");
    level->anchorMin = level->anchorMax = {1, 0};
    level->pivot = {1, 0.5f};
    level->anchoredPosition = {-46, 24 + 95};
    level->size = {300, 34};
    ui->lvlS = level->AddBehaviour<LvlS>();
    ui->lvlS->rect = level;
    ui->lvlS->lvlT = ShadowedLabel(level, LvlS::LevelText(1), 30, UiKit::gold, UiKit::outline.WithAlpha(0.7f),
                                   {2, 3}, Text::HAlign::Right, 2);
}

// The judgement picture is left null until a judgement is shown. ValueS gets the Root node rather
// than the widget, so it can move or scale the content while the widget holds its place on the
// canvas.
void BuildJudgement(Engine& engine, Node* hud, UIS* ui) {
    Node* widget = PlaceOnCanvas(hud, "Judgement", {960, 560}, {560, 150});
    auto* value = widget->AddBehaviour<ValueS>();
    value->rectT = UiKit::Fill(widget, "Root");
    value->valImg = AddPicture(UiKit::Fill(value->rectT, "Img"), nullptr);
    // The array's size decides how many files are loaded, and the index is the number in the name:
    // entry 0 takes judge_0.png. Changing the order of the judgements means renaming the pictures
    // too.
    for (size_t k = 0; k < value->sprites.size(); ++k)
        value->sprites[k] = Pict(engine, "judge_" + std::to_string(k) + ".png");
    ui->valueS = value;
}

void BuildCombo(Node* hud, UIS* ui) {
    // Right of the judgement; the sliding part rests 30 px above the widget's centre.
    Node* widget = PlaceOnCanvas(hud, "Combo", {1480, 590}, {260, 160});
    auto* combo = widget->AddBehaviour<ComboS>();
    // Three nested nodes, Root, Slide and Value, give ComboS separate rectangles: the slide
    // carries the caption and the number together, while the value can be animated without its
    // caption.
    combo->rectT = UiKit::Fill(widget, "Root");
    combo->comboRect = UiKit::PlaceCentred(combo->rectT, "Slide", {0, ComboS::slideToY}, {260, 160});
    UiKit::Write(UiKit::PlaceCentred(combo->comboRect, "Caption", {0, -46}, {260, 40}), "COMBO", 34, kTitle,
                 UiKit::cyan, Text::HAlign::Center, 3);
    combo->comboRectVal = UiKit::PlaceCentred(combo->comboRect, "Value", {0, 18}, {260, 96});
    auto labels = ShadowedLabel(combo->comboRectVal, "0", 88, UiKit::gold, UiKit::magenta, {4, 5},
                                Text::HAlign::Center, 4);
    combo->comboT = {labels[0], labels[1]};
    for (Text* t : combo->comboT) t->tabularDigits = true;
    ui->comboS = combo;
}

// Builds the row that shows the arrow sequence and returns its QuestionS for GameM. The pop-in
// sits on the outer area and not on the row, so its scaling does not mix with the row's own size,
// which the sequence changes; the 400 given here is only a starting width.
QuestionS* BuildArrowRow(Engine& engine, Node* hud) {
    Node* area = PlaceOnCanvas(hud, "ArrowRow", {960, 790}, {1000, 110});
    PopsIn(area);
    Node* row = UiKit::PlaceCentred(area, "Row", {0, 0}, {400, QuestionS::rowHeight});
    // The row's own rectangle is the glass strip: the sequence sizes it by difficulty, and its
    // only children are the cells.
    UiKit::Glass(row, 26);
    auto* qs = row->AddBehaviour<QuestionS>();
    // The cells are made later from this engine template by name, which is why Build registers it
    // before any panel is built.
    qs->qItemPref = QItemS::templateName;
    // The order is left, up, right, down, the same as the first four entries of the key list in
    // ApplySettings. An index into spriteQs therefore means the same direction there; reorder both
    // or neither.
    for (const char* dir : {"left", "up", "right", "down"})
        qs->spriteQs.push_back(Pict(engine, std::string("arrow_") + dir + ".png"));
    return qs;
}

// Builds the bar on which a pointer sweeps over a fixed target. All parts are children of the bar
// and centred on it, so the target is at x 0 and the positions of the pointer and flash are
// distances from it.
void BuildBeatBar(Engine& engine, Node* hud, UIS* ui) {
    Node* bar = PlaceOnCanvas(hud, "BeatBar", {960, 900}, {680, 56});
    UiKit::Glass(bar, 28);
    Node* lane = UiKit::PlaceCentred(bar, "Lane", {0, 0}, {640, 8});
    UiKit::Plate(lane, UiKit::outline.WithAlpha(0.85f), 4);

    // The beats of the sweep: it starts on the bar's first beat and crosses one every 150 units.
    for (float x : {-150.0f, 150.0f})
        UiKit::Plate(UiKit::PlaceCentred(bar, "Tick", {x, 0}, {4, 26}), UiKit::secondary.WithAlpha(0.35f), 2);

    // The target mark: judging bands around it, brightest where a Perfect lies.
    Node* target = UiKit::PlaceCentred(bar, "Target", {0, 0}, {30, 56});
    ui->ic = target;
    auto* haze =
        AddPicture(UiKit::PlaceCentred(target, "Glow", {0, 0}, {260, 150}), Pict(engine, "glow.png"), false);
    haze->color = UiKit::gold.WithAlpha(0.55f);
    haze->additive = true;
    // The bands are centred on one point and laid widest first, so each narrower one covers the
    // middle of the last. Widths of 120, 100, 60 and 30 reach 60, 50, 30 and 15 units to either
    // side of the target.
    UiKit::Plate(UiKit::PlaceCentred(target, "Cool", {0, 0}, {120, 44}), UiKit::violet.WithAlpha(0.20f), 10);
    UiKit::Plate(UiKit::PlaceCentred(target, "Good", {0, 0}, {100, 44}), UiKit::lime.WithAlpha(0.18f), 10);
    UiKit::Plate(UiKit::PlaceCentred(target, "Great", {0, 0}, {60, 48}), UiKit::cyan.WithAlpha(0.30f), 10);
    auto* perfect = UiKit::Plate(UiKit::PlaceCentred(target, "Perfect", {0, 0}, {30, 56}), UiKit::white, 6);
    perfect->gradient = true;
    perfect->gradientTop = Color::Hex(0xFFF6C8);
    perfect->gradientBottom = UiKit::gold;
    UiKit::Plate(UiKit::PlaceCentred(target, "Core", {0, 0}, {4, 56}), UiKit::white.WithAlpha(0.9f), 2);

    // The flash of a press, a ring that grows from where the pointer was.
    Node* flash = UiKit::PlaceCentred(bar, "Flash", {UIS::sweepFromX, 0}, {104, 104});
    // A plate with a fully transparent face and a radius of half its size (52 of 104) shows only
    // its outline, which makes a ring. The inner ring does the same with 40 of 80.
    auto* ring = UiKit::Plate(flash, UiKit::white.WithAlpha(0), 52);
    ring->outlineWidth = 6;
    ring->outlineColor = UiKit::magenta;
    auto* inner =
        UiKit::Plate(UiKit::PlaceCentred(flash, "Inner", {0, 0}, {80, 80}), UiKit::white.WithAlpha(0), 40);
    inner->outlineWidth = 3;
    inner->outlineColor = UiKit::cyan;
    // The flash starts hidden at the sweep's start; it has to be moved to the pointer's position
    // before it is shown.
    flash->SetActive(false);
    ui->icEf = flash;

    // The pointer: a white line with a short trail behind it (it always sweeps rightwards).
    Node* pointer = UiKit::PlaceCentred(bar, "Pointer", {UIS::sweepFromX, 0}, {6, 76});
    // Each entry is an offset behind the pointer and an opacity. The plates are 8 wide and 8
    // apart, so they touch without overlapping: -13 to -5, -21 to -13 and -29 to -21. Overlap
    // would show as brighter stripes.
    const float trail[][2] = {{-9, 0.34f}, {-17, 0.2f}, {-25, 0.1f}};
    for (const auto& step : trail)
        UiKit::Plate(UiKit::PlaceCentred(pointer, "Trail", {step[0], 0}, {8, 64}),
                     UiKit::cyan.WithAlpha(step[1]), 4);
    auto* pointerGlow =
        AddPicture(UiKit::PlaceCentred(pointer, "Glow", {0, 0}, {70, 110}), Pict(engine, "glow.png"), false);
    pointerGlow->color = UiKit::white.WithAlpha(0.45f);
    pointerGlow->additive = true;
    UiKit::Plate(UiKit::PlaceCentred(pointer, "Line", {0, 0}, {6, 76}), UiKit::white, 3);
    ui->icPointer = pointer;
}

// The round picture and the arrow are separate nodes, so one background serves all four buttons.
// The action name goes to the button, while the key names are used here only for the badge's text.
Button* DirectionButton(Engine& engine, Node* panel, const char* name, Vec2 pos, const char* arrow,
                        const char* action, const std::vector<std::string>& keys, Vec2 tagOffset) {
    Node* n = UiKit::PlaceCentred(panel, name, pos, {130, 130});
    AddPicture(n, Pict(engine, "button_round.png"), false);
    AddPicture(UiKit::PlaceCentred(n, "Arrow", {0, 0}, {84, 84}),
               Pict(engine, std::string("arrow_") + arrow + ".png"));
    auto* button = n->AddBehaviour<Button>();
    button->keyAction = action;
    KeyTag(n, tagOffset, GameScene::KeyHint(keys));
    return button;
}

// The two game panels, shown only while play is on: the left one holds the arrow row and the
// diamond of direction buttons, the right one the beat button.
void BuildGamePanels(Engine& engine, Node* hud, UIS* ui, GameM* gm) {
    // The list is read by position: 0 left, 1 up, 2 right, 3 down, 4 beat, as ApplySettings fills
    // it. All five entries are indexed without a check, so the list must hold at least that many.
    // The key texts are copied into the badges, so later changes to the options do not reach a
    // scene already built.
    const auto& keys = GameScene::Config().keys;
    Node* left = UiKit::Fill(hud, "LeftPanel");
    ui->lPanel = left;
    // The row and the pad share the left panel's node, so hiding lPanel hides both; QuestionS is
    // handed to GameM, while the buttons go to UIS.
    gm->qs = BuildArrowRow(engine, left);

    Node* diamond = PlaceOnCanvas(left, "Pad", {290, 875}, {400, 400});
    PopsIn(diamond);
    auto* pad =
        AddPicture(UiKit::PlaceCentred(diamond, "Glow", {0, 0}, {470, 470}), Pict(engine, "glow.png"), false);
    pad->color = UiKit::violet.WithAlpha(0.22f);
    // The distance from the pad's centre to each button. Neighbouring centres are 124 * 1.414,
    // about 175 apart, so round buttons 130 wide do not touch, and the outer edge at 124 + 65 =
    // 189 stays within the pad's half-size of 200. Up is -d because y grows downwards.
    const float d = 124;
    const Vec2 badge{50, 50};
    ui->uBtn = DirectionButton(engine, diamond, "Up", {0, -d}, "up", "up", keys[1], badge);
    ui->lBtn = DirectionButton(engine, diamond, "Left", {-d, 0}, "left", "left", keys[0], badge);
    ui->rBtn = DirectionButton(engine, diamond, "Right", {d, 0}, "right", "right", keys[2], badge);
    ui->dBtn = DirectionButton(engine, diamond, "Down", {0, d}, "down", "down", keys[3], badge);

    Node* right = UiKit::Fill(hud, "RightPanel");
    ui->rPanel = right;
    Node* beatArea = PlaceOnCanvas(right, "BeatArea", {1690, 880}, {300, 300});
    PopsIn(beatArea);
    auto* halo = AddPicture(UiKit::PlaceCentred(beatArea, "Glow", {0, 0}, {400, 400}),
                            Pict(engine, "glow.png"), false);
    halo->color = UiKit::magenta.WithAlpha(0.35f);
    halo->additive = true;
    Node* beat = UiKit::PlaceCentred(beatArea, "Beat", {0, 0}, {220, 220});
    AddPicture(beat, Pict(engine, "button_beat.png"), false);
    ui->beatBtn = beat->AddBehaviour<Button>();
    ui->beatBtn->keyAction = "beat";
    // The button reaches 110 below its centre and the badge, 34 high at 124, spans 107 to 141, so
    // it hangs from the lower edge instead of covering the picture.
    KeyTag(beat, {0, 124}, GameScene::KeyHint(keys[4]));
}

void BuildReadyGo(Node* hud, UIS* ui) {
    Node* widget = PlaceOnCanvas(hud, "ReadyGo", {960, 470}, {1200, 260});
    auto* ready = widget->AddBehaviour<ReadyGoS>();
    Node* cont = UiKit::Fill(widget, "Cont");
    ready->rectCont = cont;
    ready->teks = ShadowedLabel(cont, ReadyGoS::readyText, 220, UiKit::gold, UiKit::magenta, {8, 10},
                                Text::HAlign::Center, 6);
    // At zero scale the text is invisible even when the widget is active, so activating the widget
    // alone shows nothing; the content must be scaled up as well. This avoids a flash of full-size
    // text on the first frame.
    cont->scale = {0, 0, 0};
    widget->SetActive(false);
    ui->readyGoS = ready;
}

// ---- the panels over the match --------------------------------------------------------------

// A dimmed full-screen layer that takes every touch, with a glass panel that pops in.
Node* Overlay(Node* canvas, const char* name, Vec2 panelSize) {
    // The dim plate comes before the panel so the panel lies over it. The panel is returned
    // because callers fill that; they reach the layer through Parent() to attach their behaviour
    // and to hide the whole overlay. Inserting a node between the two would break that.
    Node* layer = UiKit::Fill(canvas, name);
    auto* group = layer->AddBehaviour<CanvasGroup>();
    group->blocksRaycasts = true;
    Node* dim = UiKit::Fill(layer, "Dim");
    UiKit::Plate(dim, UiKit::outline.WithAlpha(0.6f))->raycastTarget = true;
    Node* panel = UiKit::PlaceCentred(layer, "Panel", {0, 0}, panelSize);
    UiKit::Glass(panel);
    auto* pop = layer->AddBehaviour<AnimShowUI>();
    // The fade covers the whole layer but the scaling only the panel, so the dimming keeps
    // covering the full screen while the panel grows.
    pop->cg = group;
    pop->rect = panel;
    return panel;
}

// The result card: the status and the counting score at the top (a "NEW BEST" tag when the
// track's best falls), the difficulty, the six judgement counts as a row of coloured tiles, the
// player's block beside three reward badges that count up, and the two ways out.
ResultS* BuildResult(Node* canvas, CanvasGroup* hud) {
    constexpr Vec2 size{1240, 900};
    Node* panel = Overlay(canvas, "Result", size);
    Node* layer = panel->Parent();
    auto* result = layer->AddBehaviour<ResultS>();
    // The result gets the HUD's canvas group so that it can act on the entire HUD at once, without
    // knowing the widgets in it.
    result->hudGroup = hud;

    UiKit::Write(UiKit::PlaceCentred(panel, "Header", {0, -404}, {400, 40}), "RESULT", 30, kTitle,
                 UiKit::secondary, Text::HAlign::Center, 0);
    result->statusT = UiKit::Write(UiKit::PlaceCentred(panel, "StatusT", {0, -326}, {900, 130}), "Win", 120,
                                   kTitle, UiKit::gold, Text::HAlign::Center, 5);

    Node* score = UiKit::PlaceCentred(panel, "Score", {0, -214}, {700, 100});
    result->scoreT = ShadowedLabel(score, "0", 96, UiKit::white, UiKit::magenta.WithAlpha(0.6f), {4, 5});
    for (Text* t : result->scoreT) t->tabularDigits = true;
    Node* best = UiKit::PlaceCentred(panel, "NewBest", {380, -214}, {200, 56});
    auto* bestPlate = UiKit::Plate(best, UiKit::magenta, 28);
    bestPlate->outlineWidth = 2;
    bestPlate->outlineColor = UiKit::gold;
    UiKit::Write(best, "NEW BEST!", 30, kTitle, UiKit::white, Text::HAlign::Center, 2);
    best->rotation.z = 6;
    // The tag is hidden by default and shown only for a new best, so a result without one needs no
    // extra step here.
    best->SetActive(false);
    result->newBestMark = best;

    Node* diff = UiKit::PlaceCentred(panel, "Difficulty", {0, -132}, {220, 50});
    result->diffImg = UiKit::Plate(diff, UiKit::lime, 25);
    Node* diffLabel = diff->CreateChild("Label");
    RectLayout::Stretch(*diffLabel, 0, -2, 0, 0);
    UiKit::Write(diffLabel, "Easy", 32, kTitle, UiKit::outline, Text::HAlign::Center, 0);
    // The colours follow the difficulty numbers: 0 Easy is lime, 1 Normal is gold, 2 Hard is
    // magenta. BuildPrepare sets the same three; change both together or a track changes colour
    // between the two screens.
    result->diffColors = {UiKit::lime, UiKit::gold, UiKit::magenta};

    // The six counts: a tile each, in the judgement's colour, its label in dark ink.
    Node* counts = UiKit::PlaceCentred(panel, "ResultTCont", {0, -34}, {1140, 96});
    // ResultS receives just this container and no pointers to the tiles or labels, so the order of
    // the tiles and the label's place inside each tile have to stay in step with how it reads
    // them.
    result->resultTCont = counts;
    const Color countColors[] = {UiKit::gold,   UiKit::cyan,     UiKit::lime,
                                 UiKit::violet, UiKit::missGrey, Color::Hex(0xFF5C7A)};
    const char* countNames[] = {"Perfect: ", "Great: ", "Good: ", "Cool: ", "Miss: ", "Fail: "};
    constexpr float tileWidth = 178, tileGap = 14;
    for (int i = 0; i < 6; ++i) {
        // Subtracting 2.5 centres six tiles on the row. With a step of 178 + 14 = 192 the centres
        // run -480, -288, -96, 96, 288, 480, and the outer edges at 569 just fit the half-width of
        // 570. A seventh tile or a wider gap needs a wider row.
        const float x = (static_cast<float>(i) - 2.5f) * (tileWidth + tileGap);
        Node* tile = UiKit::PlaceCentred(counts, "Count", {x, 0}, {tileWidth, 96});
        auto* plate = UiKit::Plate(tile, countColors[i], 18);
        plate->gradient = true;
        plate->gradientTop = UiKit::white;
        plate->gradientBottom = Color{0.78f, 0.78f, 0.82f, 1};
        if (i == 0) plate->gradientBottom = UiKit::magenta;  // Perfect runs gold into magenta
        if (i == 4) {
            plate->outlineWidth = 3;  // Miss: grey with a red edge
            plate->outlineColor = Color::Hex(0xE0364F);
        }
        Node* label = UiKit::PlaceCentred(tile, "Label", {0, 0}, {tileWidth - 16, 80});
        // The name and the count share one text, so it starts as "Perfect: 0" and has to be
        // written again with its prefix. Best fit lets large counts shrink to the tile's inner
        // width of 162.
        UiKit::BestFit(UiKit::Write(label, std::string(countNames[i]) + "0", 30, kTitle, UiKit::outline,
                                    Text::HAlign::Center, 0));
    }

    // The player's block on the left, the rewards on the right.
    Node* player = UiKit::PlaceCentred(panel, "Player", {-330, 148}, {480, 210});
    UiKit::Glass(player, 16)->color = Color::Hex(0x241453, 0.9f);
    UiKit::Write(UiKit::PlaceCentred(player, "Caption", {-150, -80}, {140, 30}), "PLAYER", 22, kTitle,
                 UiKit::secondary, Text::HAlign::Left, 0);
    Node* user = UiKit::PlaceCentred(player, "UserT", {0, 16}, {420, 170});
    result->userT = UiKit::Write(user, "", 28, kBody, UiKit::white, Text::HAlign::Left, 0);
    result->userT->vAlign = Text::VAlign::Middle;
    result->userT->lineSpacing = 1.15f;

    // One row of the table below: the node's name, the caption under the value, and the colour
    // used for both the outline and the caption.
    struct Badge {
        const char* name;
        const char* caption;
        Color accent;
    };
    const Badge badges[] = {
        {"Exp", "EXP", UiKit::cyan}, {"Coins", "COINS", UiKit::gold}, {"Rating", "RATING", UiKit::magenta}};
    for (int i = 0; i < 3; ++i) {
        // The centres are 90, 300 and 510, and the last badge ends at 510 + 95 = 605, inside the
        // panel's half-width of 620. The player's block ends at -90, clear of the first badge's
        // left edge at -5.
        Node* badge = UiKit::PlaceCentred(panel, badges[i].name, {90 + 210.0f * i, 148}, {190, 210});
        auto* card = UiKit::Glass(badge, 95);
        card->color = Color::Hex(0x241453, 0.95f);
        card->outlineWidth = 4;
        card->outlineColor = badges[i].accent;
        Node* valueNode = UiKit::PlaceCentred(badge, "Value", {0, -14}, {170, 80});
        Text* value =
            UiKit::BestFit(UiKit::Write(valueNode, "+0", 58, kTitle, UiKit::white, Text::HAlign::Center, 3));
        value->tabularDigits = true;
        // The slot in rewardT is the badge's position in the table: 0 experience, 1 coins, 2
        // rating. Reordering the table would put the values under the wrong captions.
        result->rewardT[static_cast<size_t>(i)] = value;
        UiKit::Write(UiKit::PlaceCentred(badge, "Caption", {0, 48}, {170, 36}), badges[i].caption, 26, kTitle,
                     badges[i].accent, Text::HAlign::Center, 0);
    }

    // The rewards are on this device but the game server has not taken them yet.
    Node* sync = UiKit::PlaceCentred(panel, "SyncMark", {0, 284}, {340, 44});
    auto* syncPlate = UiKit::Plate(sync, Color::Hex(0x1A0F38, 0.9f), 22);
    syncPlate->outlineWidth = 2;
    syncPlate->outlineColor = UiKit::cyan;
    UiKit::Write(sync, ResultS::syncText, 24, kBody, UiKit::cyan, Text::HAlign::Center, 0);
    // Hidden at first, so the mark is seen only if it is switched on while the result waits for
    // the server.
    sync->SetActive(false);
    result->syncMark = sync;

    result->homeBtn = WideButton(panel, "Home", {-200, 362}, "HOME", UiKit::white);
    result->restartBtn = WideButton(panel, "Restart", {200, 362}, "RESTART", UiKit::gold);
    // The layer is hidden only after its behaviours and widgets are in place; showing it later
    // starts the pop-in, which plays each time the layer appears.
    layer->SetActive(false);
    return result;
}

// Builds the offer to go on after a failed run: two answers and a bar for the time left to choose.
// The behaviour sits on the overlay's layer, so hiding the layer hides the dimming, the panel and
// the dialog together.
ContinueS* BuildContinue(Node* canvas) {
    Node* panel = Overlay(canvas, "Continue", {840, 480});
    Node* layer = panel->Parent();
    auto* dialog = layer->AddBehaviour<ContinueS>();
    UiKit::Write(UiKit::PlaceCentred(panel, "Title", {0, -160}, {760, 100}), "Continue?", 88, kTitle,
                 UiKit::gold, Text::HAlign::Center, 4);
    UiKit::Write(UiKit::PlaceCentred(panel, "Text", {0, -80}, {760, 50}),
                 "Watch a short video to keep dancing", 32, kBody, UiKit::secondary, Text::HAlign::Center, 0);

    Node* track = UiKit::PlaceCentred(panel, "Bar", {0, 0}, {620, 28});
    UiKit::Plate(track, UiKit::outline.WithAlpha(0.9f), 14);
    Node* fill = track->CreateChild("Fill");
    RectLayout::Stretch(*fill);
    // Only the fill's image is handed over. It covers the whole track and is shortened through
    // fillAmount, so the dialog can run the bar without changing any rectangle.
    dialog->barTimer = UiKit::Plate(fill, UiKit::magenta, 14);
    dialog->barTimer->gradient = true;
    dialog->barTimer->gradientTop = Color::Hex(0xFF8FD1);
    dialog->barTimer->gradientBottom = UiKit::magenta;
    dialog->barTimer->fillMethod = Image::FillMethod::Horizontal;

    dialog->YBtn = WideButton(panel, "Yes", {-180, 140}, "YES", UiKit::gold);
    dialog->NBtn = WideButton(panel, "No", {180, 140}, "NO", UiKit::white);
    layer->SetActive(false);
    return dialog;
}

// The pause panel (solo), its 3-2-1 count-in, and the two-player "leave the match?" card, on
// one layer that takes every touch while any of them shows.
PauseS* BuildPause(Node* canvas) {
    Node* layer = UiKit::Fill(canvas, "Pause");
    auto* group = layer->AddBehaviour<CanvasGroup>();
    // This blocks touches for all three parts, including the count-in, which has no dimming plate
    // of its own and would otherwise let presses through to the game's buttons.
    group->blocksRaycasts = true;
    auto* pause = layer->AddBehaviour<PauseS>();

    Node* panelRoot = UiKit::Fill(layer, "PanelRoot");
    // The dimming belongs to the panel's root and not to the layer, so the count-in can show the
    // match undimmed once the panel is hidden.
    UiKit::Plate(UiKit::Fill(panelRoot, "Dim"), UiKit::outline.WithAlpha(0.6f))->raycastTarget = true;
    Node* panel = UiKit::PlaceCentred(panelRoot, "Panel", {0, 0}, {640, 560});
    UiKit::Glass(panel);
    // The pop-in is on this root, unlike in Overlay, because the layer may already be active when
    // the panel appears. The leave card has its own for the same reason.
    auto* pop = panelRoot->AddBehaviour<AnimShowUI>();
    pop->cg = panelRoot->AddBehaviour<CanvasGroup>();
    pop->rect = panel;
    UiKit::Write(UiKit::PlaceCentred(panel, "Title", {0, -190}, {560, 110}), "PAUSED", 96, kTitle,
                 UiKit::gold, Text::HAlign::Center, 4);
    UiKit::Write(UiKit::PlaceCentred(panel, "Hint", {0, -118}, {560, 40}), "The music waits for you", 30,
                 kBody, UiKit::secondary, Text::HAlign::Center, 0);
    pause->resumeBtn = WideButton(panel, "Resume", {0, -20}, "RESUME", UiKit::gold);
    pause->restartBtn = WideButton(panel, "Restart", {0, 100}, "RESTART", UiKit::white);
    pause->homeBtn = WideButton(panel, "Home", {0, 220}, "MENU", UiKit::white);
    pause->panel = panelRoot;
    panelRoot->SetActive(false);

    Node* count = PlaceOnCanvas(layer, "CountIn", {960, 470}, {600, 300});
    pause->countT =
        ShadowedLabel(count, "3", 260, UiKit::gold, UiKit::magenta, {8, 10}, Text::HAlign::Center, 6);
    pause->countCont = count;
    // Each part is hidden separately and the layer as a whole too, so showing one takes two
    // activations: the layer and that part.
    count->SetActive(false);

    Node* leaveRoot = UiKit::Fill(layer, "LeaveRoot");
    UiKit::Plate(UiKit::Fill(leaveRoot, "Dim"), UiKit::outline.WithAlpha(0.5f))->raycastTarget = true;
    Node* card = UiKit::PlaceCentred(leaveRoot, "Card", {0, 0}, {760, 380});
    UiKit::Glass(card);
    UiKit::Write(UiKit::PlaceCentred(card, "Title", {0, -110}, {700, 90}), "Leave the match?", 72, kTitle,
                 UiKit::gold, Text::HAlign::Center, 4);
    UiKit::Write(UiKit::PlaceCentred(card, "Hint", {0, -40}, {700, 40}), "The match goes on while you decide",
                 30, kBody, UiKit::secondary, Text::HAlign::Center, 0);
    pause->leaveYesBtn = WideButton(card, "Yes", {-180, 90}, "LEAVE", UiKit::white);
    pause->leaveNoBtn = WideButton(card, "No", {180, 90}, "STAY", UiKit::gold);
    auto* cardPop = leaveRoot->AddBehaviour<AnimShowUI>();
    cardPop->cg = leaveRoot->AddBehaviour<CanvasGroup>();
    cardPop->rect = card;
    pause->leaveCont = leaveRoot;
    // Starting hidden keeps the two cards apart: activating the layer by itself brings up neither
    // the solo panel nor the question about leaving.
    leaveRoot->SetActive(false);

    layer->SetActive(false);
    return pause;
}

// One player card: the dancer's portrait large, the player's picture round at its corner, the
// name under it.
CharPrepUIS* BuildPrepCard(Node* parent, const std::string& name, Vec2 offset, Color accent,
                           const std::string& graphUrl) {
    Node* card = UiKit::PlaceCentred(parent, name, offset, {420, 560});
    UiKit::Glass(card, 24);
    auto* c = card->AddBehaviour<CharPrepUIS>();
    // The address is kept on the card because CharPrepUIS builds the picture's URL from it when a
    // player's id arrives. It has to be set before SetFbPict is called.
    c->graphUrl = graphUrl;
    Node* stripe = UiKit::Place(card, "Accent", {0, 0}, {420, 10});
    UiKit::Plate(stripe, accent, 5);
    Node* portrait = UiKit::Place(card, "Dancer", {60, 40}, {300, 360});
    c->userPictImg = UiKit::Plate(portrait, UiKit::glass, 16);
    // The plate is created with the glass colour and then set to white, so the dancer's picture is
    // drawn with its own colours and not tinted by the panel's.
    c->userPictImg->color = UiKit::white;
    c->userPictImg->preserveAspect = true;
    // Place measures from the card's top-left corner. This square covers 30 to 140 across and 330
    // to 440 down, so it overlaps the portrait's lower-left corner (60, 400); it is created later
    // to lie on top, and a radius of 55 makes it round.
    Node* picture = UiKit::Place(card, "Picture", {30, 330}, {110, 110});
    c->charFbImg = UiKit::Plate(picture, UiKit::white, 55);
    c->nameT = UiKit::Label(card, "Name", "", 44, Text::FontFace::Title, UiKit::white, {20, 450}, {380, 70},
                            Text::HAlign::Center);
    return c;
}

// Builds the screen shown before a two-player match, with both cards, the song and the countdown.
// The texts stay empty here and are filled through PrepareS once the players and the song are
// known.
PrepareS* BuildPrepare(Node* canvas, const std::string& graphUrl) {
    Node* layer = UiKit::Fill(canvas, "Prepare");
    UiKit::Plate(layer, Color::Hex(0x0B0620, 0.6f));
    auto* prepare = layer->AddBehaviour<PrepareS>();
    UiKit::Label(layer, "Title", "GET READY TO DANCE", 64, Text::FontFace::Title, UiKit::gold, {0, 90},
                 {1920, 90}, Text::HAlign::Center);
    Node* cards = UiKit::Fill(layer, "Cards");
    // Cards are found by their child index under this node, so it must hold nothing but the cards,
    // in actor order. That is why the title, the VS and the song are children of the layer
    // instead.
    prepare->charCont = cards;
    // Card k belongs to actor k + 1: the master on the left, the guest on the right.
    BuildPrepCard(cards, "Card1", {-520, 20}, UiKit::magenta, graphUrl);
    BuildPrepCard(cards, "Card2", {520, 20}, UiKit::cyan, graphUrl);
    // Label takes a top-left corner, while PlaceCentred takes an offset from the parent's centre.
    // A width of 400 from x 760 is centred on 960, the same middle line that an offset of 0 gives
    // the song strip below.
    UiKit::Label(layer, "Versus", "VS", 120, Text::FontFace::Title, UiKit::magenta, {760, 380}, {400, 140},
                 Text::HAlign::Center);
    Node* song = UiKit::PlaceCentred(layer, "Song", {0, 400}, {900, 150});
    UiKit::Glass(song, 24);
    prepare->songT =
        UiKit::Label(song, "SongT", "", 34, Text::FontFace::Body, UiKit::white, {30, 14}, {600, 120});
    Node* badge = UiKit::Place(song, "Difficulty", {660, 45}, {200, 60});
    prepare->diffImg = UiKit::Plate(badge, UiKit::lime, 30);
    prepare->diffT = UiKit::Label(badge, "DiffT", "", 32, Text::FontFace::Title, UiKit::outline, {0, 6},
                                  {200, 48}, Text::HAlign::Center);
    prepare->diffColors = {UiKit::lime, UiKit::gold, UiKit::magenta};
    prepare->cdT = UiKit::Label(layer, "Countdown", "", 120, Text::FontFace::Title, UiKit::white, {760, 560},
                                {400, 160}, Text::HAlign::Center);
    layer->SetActive(false);
    return prepare;
}

}  // namespace

// ---- options ----------------------------------------------------------------------------------

GameScene::Options& GameScene::Config() {
    // One instance for the whole program, created on the first call and returned by reference, so
    // a change made through Config() is seen by all later readers. Build copies from it; a scene
    // that is already built keeps its old values.
    static Options options;
    return options;
}

void GameScene::ApplySettings(const Settings& settings, const GameSettings& game) {
    Options& o = Config();
    o.inputOffsetMs = static_cast<float>(settings.inputOffsetMs);
    // The positions in this list are its meaning: left, up, right, down, beat. BuildGamePanels
    // reads them by number.
    o.keys = {game.keyLeft, game.keyUp, game.keyRight, game.keyDown, game.keyBeat};
    // The configured track and dancer are applied only when the game is set to start in this
    // scene. Otherwise the choice held in GlobalVarS stays as it is.
    if (settings.scene == name) SetMatch(game.track, game.dancer);
}

bool GameScene::CheckMatch(const GameSettings& game, std::string& error) {
    // Tests one setting against its catalog's size. The member pointer is used only to look up the
    // setting's description for the message; error is written on failure and left alone on
    // success.
    auto check = [&](int GameSettings::*field, int value, size_t count) {
        // A count of 0 accepts any value, since there is no range to compare with before a catalog
        // is loaded; it also keeps count - 1 in the message from wrapping round. With 5 entries, 0
        // to 4 pass and 7 reports "must be between 0 and 4, not 7".
        if (count == 0 || (value >= 0 && static_cast<size_t>(value) < count)) return true;
        error = fmt::format("{} must be between 0 and {}, not {}", GameSettings::Table().Describe(field),
                            count - 1, value);
        return false;
    };
    const size_t tracks = ListTrack::Instance ? ListTrack::Instance->DtTrackList.size() : 0;
    const size_t dancers = ListCharacter::Instance ? ListCharacter::Instance->DtCharacterList.size() : 0;
    // The track is tested first and a failure stops there, so error names a single setting even
    // when both are out of range.
    return check(&GameSettings::track, game.track, tracks) &&
           check(&GameSettings::dancer, game.dancer, dancers);
}

void GameScene::SetMatch(int track, int dancer) {
    GlobalVarS* g = GlobalVarS::Instance;
    if (!g) return;
    // An index past the catalog plays its first entry, so the name, the difficulty, the music
    // and the best score all speak of the same track.
    const ListTrack* tracks = ListTrack::Instance;
    // The negative test comes before the cast, which would turn -1 into a huge index. With an
    // empty catalog each index fails and becomes 0; with no ListTrack at all the index is stored
    // as given.
    if (tracks && (track < 0 || static_cast<size_t>(track) >= tracks->DtTrackList.size())) {
        Log::Warn("there is no track {}; the match plays track 0", track);
        track = 0;
    }
    // This must come before GetSong and GetDifficulty, which take no index and read songID from
    // GlobalVarS. Set afterwards, the name and difficulty would be those of the previous track.
    g->songID = track;
    if (tracks) {
        g->songName = tracks->GetSong();
        g->difficulty = tracks->GetDifficulty();
    }
    const ListCharacter* dancers = ListCharacter::Instance;
    // The character catalog itself decides which indexes exist: no id for the index means there is
    // no such dancer. Without a catalog the value is stored unchecked, as for the track.
    if (dancers && !dancers->GetIDStrByIdx(dancer)) {
        Log::Warn("there is no dancer {}; the match takes dancer 0", dancer);
        dancer = 0;
    }
    g->charaID = dancer;
}

// Turns key names into the badge text: {"left", "a"} becomes a left arrow, two spaces and A. An
// empty list gives an empty text, for which KeyTag draws nothing.
std::string GameScene::KeyHint(const std::vector<std::string>& keyNames) {
    std::string hint;
    for (const std::string& key : keyNames) {
        // The comparison uses a lower-case copy, so "Left" and "LEFT" also become arrows. The
        // character is taken as unsigned char because tolower and toupper are undefined for
        // negative values other than EOF.
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string shown;
        if (lower == "left")
            shown = "\xE2\x86\x90";  // ←
        else if (lower == "up")
            shown = "\xE2\x86\x91";  // ↑
        else if (lower == "right")
            shown = "\xE2\x86\x92";  // →
        else if (lower == "down")
            shown = "\xE2\x86\x93";  // ↓
        else {
            shown = key;
            std::transform(shown.begin(), shown.end(), shown.begin(),
                           [](unsigned char c) { return std::toupper(c); });
        }
        // The separator is added only when something is already there, so the text neither starts
        // nor ends with spaces.
        if (!hint.empty()) hint += "  ";
        hint += shown;
    }
    return hint;
}

// ---- the scene --------------------------------------------------------------------------------

void GameScene::Register(Engine& engine) {
    // Only the builder is stored under the scene's name; nothing is created until the engine loads
    // that scene, and each load runs Build afresh.
    engine.RegisterScene(name, &GameScene::Build);
}

void GameScene::Build(Engine& engine) {
    // The scope object lives until Build returns, so all nodes and behaviours below are created
    // while it is open. It needs a name: an unnamed temporary would end on this very line.
    Engine::BuildScope scope(engine);
    // The scene can be built many times in one run, so the template is registered only if the
    // engine does not have it yet.
    if (!engine.HasTemplate(QItemS::templateName)) QItemS::RegisterTemplate(engine);

    // The controller first: its update (the match clock, the end of the match) runs before the
    // HUD's, so a sweep that ends with the track is not counted against the player.
    Node* controller = engine.CreateNode("GameM");
    auto* gm = controller->AddBehaviour<GameM>();

    const StageParts stage = BuildStage(engine);
    gm->ctg = stage.ctg;
    gm->charaPos = stage.charaPos;

    // Sibling order decides what lies on top: the HUD is the first child, then the prepare, pause,
    // result and continue layers follow, each over those before it.
    Node* canvas = engine.CreateNode("Canvas");
    RectLayout::Stretch(*canvas);
    Node* hud = UiKit::Fill(canvas, "HUD");
    auto* hudGroup = hud->AddBehaviour<CanvasGroup>();
    auto* ui = hud->AddBehaviour<UIS>();
    ui->inputOffsetMs = Config().inputOffsetMs;
    gm->uiS = ui;

    // UIS already exists here because these builders write their widgets into it. Within the HUD
    // the order matters too: the ready text is built last and so lies over the other widgets.
    BuildTopPanel(engine, hud, ui);
    BuildJudgement(engine, hud, ui);
    BuildCombo(hud, ui);
    BuildBeatBar(engine, hud, ui);
    BuildGamePanels(engine, hud, ui, gm);
    BuildReadyGo(hud, ui);

    const SocialLoginSdk* sdk = SocialLoginSdk::Of(engine);
    // Without a login SDK the address is empty, and the cards are built all the same.
    gm->prepareS = BuildPrepare(canvas, sdk ? sdk->GraphUrl() : std::string());
    gm->pauseS = BuildPause(canvas);
    gm->resultS = BuildResult(canvas, hudGroup);
    gm->continueS = BuildContinue(canvas);
}

}  // namespace bs
