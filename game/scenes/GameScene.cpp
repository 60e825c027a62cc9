#include "scenes/GameScene.h"

#include <algorithm>
#include <cctype>

#include "match/ComboS.h"
#include "match/ContinueS.h"
#include "match/GameM.h"
#include "match/LvlS.h"
#include "match/QItemS.h"
#include "match/QuestionS.h"
#include "match/ReadyGoS.h"
#include "match/ResultS.h"
#include "match/ScoreS.h"
#include "match/SongS.h"
#include "match/StageBackdrop.h"
#include "match/StageCrowd.h"
#include "match/StageFloor.h"
#include "match/StageSpotlights.h"
#include "match/UIS.h"
#include "match/ValueS.h"
#include "platform/Assets.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/CameraTargetGroup.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "pvp/PrepareS.h"
#include "ui/AnimShowUI.h"

namespace bs {

namespace {

// ---- the palette ----------------------------------------------------------------------------
constexpr Color kGlass = Color::Hex(0x1A0F38, 0.85f);
constexpr Color kBorder = Color::Hex(0x6C4BD8);
constexpr Color kInk = Color::Hex(0x0B0620);
constexpr Color kWhite = Color::Hex(0xFFFFFF);
constexpr Color kSecondary = Color::Hex(0xB9B3D6);
constexpr Color kMagenta = Color::Hex(0xFF3CAC);
constexpr Color kCyan = Color::Hex(0x2BD2FF);
constexpr Color kLime = Color::Hex(0x7CFF6B);
constexpr Color kGold = Color::Hex(0xFFD23F);
constexpr Color kViolet = Color::Hex(0x9B6BFF);
constexpr Color kMissGrey = Color::Hex(0x8C8799);

constexpr Text::FontFace kTitle = Text::FontFace::Title;
constexpr Text::FontFace kBody = Text::FontFace::Body;

// ---- building blocks ------------------------------------------------------------------------

// A child whose centre sits at pos from its parent's centre.
Node* Place(Node* parent, const char* name, Vec2 pos, Vec2 size) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = size;
    return n;
}

// A child of a full-canvas parent whose centre sits at a canvas point.
Node* PlaceOnCanvas(Node* parent, const char* name, Vec2 canvasPoint, Vec2 size) {
    Node* n = parent->CreateChild(name);
    n->anchorMin = n->anchorMax = {0, 0};
    n->anchoredPosition = canvasPoint;
    n->size = size;
    return n;
}

Node* FullCanvas(Node* parent, const char* name) {
    Node* n = parent->CreateChild(name);
    RectLayout::Stretch(*n);
    return n;
}

Image* AddGlass(Node* n, float radius = 24) {
    auto* img = n->AddBehaviour<Image>();
    img->color = kGlass;
    img->cornerRadius = radius;
    img->outlineWidth = 2;
    img->outlineColor = kBorder;
    return img;
}

Image* AddRect(Node* n, Color color, float radius = 0) {
    auto* img = n->AddBehaviour<Image>();
    img->color = color;
    img->cornerRadius = radius;
    return img;
}

Text* AddLabel(Node* n, std::string text, float size, Text::FontFace face, Color color,
               Text::HAlign align = Text::HAlign::Center, float outline = 3) {
    auto* t = n->AddBehaviour<Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->font = face;
    t->color = color;
    t->hAlign = align;
    t->outlineWidth = outline;
    t->outlineColor = kInk;
    return t;
}

Text* Label(Node* parent, const char* name, std::string text, Vec2 pos, Vec2 box, float size,
            Text::FontFace face, Color color, Text::HAlign align = Text::HAlign::Center, float outline = 3) {
    return AddLabel(Place(parent, name, pos, box), std::move(text), size, face, color, align, outline);
}

// A face label over its drop shadow, both filling the parent: {face, shadow}.
std::array<Text*, 2> ShadowedLabel(Node* parent, std::string text, float size, Color face, Color shadow,
                                   Vec2 shadowOffset, Text::HAlign align = Text::HAlign::Center,
                                   float outline = 3) {
    Node* s = parent->CreateChild("Shadow");
    RectLayout::Stretch(*s, shadowOffset.x, shadowOffset.y, -shadowOffset.x, -shadowOffset.y);
    Text* shadowT = AddLabel(s, text, size, kTitle, shadow, align, 0);
    Node* f = parent->CreateChild("Face");
    RectLayout::Stretch(*f);
    Text* faceT = AddLabel(f, std::move(text), size, kTitle, face, align, outline);
    return {faceT, shadowT};
}

// Pops the element in (from a fifth of its size, fading in) each time its panel is shown.
void PopsIn(Node* n) {
    auto* pop = n->AddBehaviour<AnimShowUI>();
    pop->cg = n->AddBehaviour<CanvasGroup>();
    pop->rect = n;
}

std::shared_ptr<Texture> Pict(Engine& engine, const std::string& file) {
    return Assets::Of(engine).Picture("pict/" + file);
}

Image* AddPicture(Node* n, std::shared_ptr<Texture> picture, bool preserveAspect = true) {
    auto* img = n->AddBehaviour<Image>();
    img->picture = std::move(picture);
    img->preserveAspect = preserveAspect;
    return img;
}

// A small badge at a button's lower right with the keys that press it.
void KeyTag(Node* parent, Vec2 pos, const std::string& hint) {
    if (hint.empty()) return;
    const float width = std::max(44.0f, 15.0f * static_cast<float>(hint.size()) + 20.0f);
    Node* tag = Place(parent, "Keys", pos, {width, 34});
    auto* back = AddRect(tag, kInk.WithAlpha(0.88f), 17);
    back->outlineWidth = 2;
    back->outlineColor = kBorder;
    Node* t = tag->CreateChild("Text");
    RectLayout::Stretch(*t, 0, -1, 0, 0);
    AddLabel(t, hint, 22, kBody, kWhite, Text::HAlign::Center, 0);
}

Button* WideButton(Engine& engine, Node* parent, const char* name, Vec2 pos, const char* caption,
                   Color textColor) {
    Node* n = Place(parent, name, pos, {320, 96});
    auto* skin = AddPicture(n, Pict(engine, "button_wide.png"), false);
    skin->border = {40, 40, 40, 40};
    auto* button = n->AddBehaviour<Button>();
    Node* t = n->CreateChild("Text");
    RectLayout::Stretch(*t, 0, -4, 0, 0);
    AddLabel(t, caption, 44, kTitle, textColor, Text::HAlign::Center, 3);
    return button;
}

// ---- the stage ------------------------------------------------------------------------------

struct StageParts {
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

    const AudioSource* music = SongS::Instance ? SongS::Instance->audioBgmPlay : nullptr;

    auto* backdrop = stage->CreateChild("Backdrop")->AddBehaviour<StageBackdrop>();
    backdrop->sortingOrder = -200;
    backdrop->beat.source = music;

    auto* floor = stage->CreateChild("Floor")->AddBehaviour<StageFloor>();
    floor->sortingOrder = -100;
    floor->beat.source = music;

    auto* lights = stage->CreateChild("Spotlights")->AddBehaviour<StageSpotlights>();
    lights->sortingOrder = -50;
    lights->beat.source = music;
    lights->cone = Pict(engine, "spotlight.png");
    lights->lights = {
        {{-6.5f, 7.5f, 3}, {-1.6f, 0, 0.6f}, kMagenta, 16, 0.0f},
        {{0, 8.5f, 4}, {0, 0, 1.2f}, kCyan, 12, 0.35f},
        {{6.5f, 7.5f, 3}, {1.6f, 0, 0.6f}, kViolet, 16, 0.7f},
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
    top->anchoredPosition = {0, -24};
    top->size = {0, 144};
    ui->tPanel = top;
    Node* glass = top->CreateChild("Glass");
    RectLayout::Stretch(*glass);
    AddGlass(glass);

    Node* title = top->CreateChild("TrackT");
    title->anchorMin = title->anchorMax = {0, 0};
    title->pivot = {0, 0.5f};
    title->anchoredPosition = {44, 24 + 60};
    title->size = {560, 100};
    ui->trackT = AddLabel(title, "", 36, kTitle, kWhite, Text::HAlign::Left, 3);
    ui->trackT->lineSpacing = 1.05f;
    ui->trackT->bestFit = true;
    ui->trackT->minFontSize = 24;
    ui->trackT->wrap = false;

    // The timer: a dark track with the cyan fill over it.
    Node* timer = top->CreateChild("Timer");
    timer->anchorMin = timer->anchorMax = {0.5f, 0};
    timer->anchoredPosition = {0, 24 + 60};
    timer->size = {760, 18};
    AddRect(timer, kInk.WithAlpha(0.9f), 9)->outlineWidth = 0;
    Node* glow = Place(timer, "Glow", {0, 0}, {800, 60});
    auto* glowImg = AddPicture(glow, Pict(hud->GetEngine(), "glow.png"), false);
    glowImg->color = kCyan.WithAlpha(0.16f);
    glowImg->additive = true;
    Node* fill = timer->CreateChild("Fill");
    RectLayout::Stretch(*fill);
    ui->timerBarImg = AddRect(fill, kCyan, 9);
    ui->timerBarImg->gradient = true;
    ui->timerBarImg->gradientTop = Color::Hex(0x9BEBFF);
    ui->timerBarImg->gradientBottom = Color::Hex(0x1FA8E0);
    ui->timerBarImg->fillMethod = Image::FillMethod::Horizontal;
    ui->timerBarImg->fillOrigin = Image::FillOrigin::Left;
    ui->timerBarImg->fillAmount = 0;
    Node* frame = timer->CreateChild("Frame");
    RectLayout::Stretch(*frame, -2, -2, -2, -2);
    auto* frameImg = AddRect(frame, kWhite.WithAlpha(0), 11);
    frameImg->outlineWidth = 2;
    frameImg->outlineColor = kBorder;

    // Score and level, right-aligned; each squeezes towards the panel's edge.
    Node* score = top->CreateChild("Score");
    score->anchorMin = score->anchorMax = {1, 0};
    score->pivot = {1, 0.5f};
    score->anchoredPosition = {-44, 24 + 40};
    score->size = {420, 70};
    ui->scoreS = score->AddBehaviour<ScoreS>();
    ui->scoreS->rect = score;
    ui->scoreS->scoreT = ShadowedLabel(score, ScoreS::FormatScore(0), 64, kWhite, kMagenta.WithAlpha(0.55f),
                                       {3, 4}, Text::HAlign::Right);
    for (Text* t : ui->scoreS->scoreT) t->tabularDigits = true;

    Node* level = top->CreateChild("Level");
    level->anchorMin = level->anchorMax = {1, 0};
    level->pivot = {1, 0.5f};
    level->anchoredPosition = {-46, 24 + 95};
    level->size = {300, 34};
    ui->lvlS = level->AddBehaviour<LvlS>();
    ui->lvlS->rect = level;
    ui->lvlS->lvlT = ShadowedLabel(level, LvlS::LevelText(1), 30, kGold, kInk.WithAlpha(0.7f), {2, 3},
                                   Text::HAlign::Right, 2);
}

void BuildJudgement(Engine& engine, Node* hud, UIS* ui) {
    Node* widget = PlaceOnCanvas(hud, "Judgement", {960, 560}, {560, 150});
    auto* value = widget->AddBehaviour<ValueS>();
    value->rectT = FullCanvas(widget, "Root");
    value->valImg = AddPicture(FullCanvas(value->rectT, "Img"), nullptr);
    for (size_t k = 0; k < value->sprites.size(); ++k)
        value->sprites[k] = Pict(engine, "judge_" + std::to_string(k) + ".png");
    ui->valueS = value;
}

void BuildCombo(Node* hud, UIS* ui) {
    // Right of the judgement; the sliding part rests 30 px above the widget's centre.
    Node* widget = PlaceOnCanvas(hud, "Combo", {1480, 590}, {260, 160});
    auto* combo = widget->AddBehaviour<ComboS>();
    combo->rectT = FullCanvas(widget, "Root");
    combo->comboRect = Place(combo->rectT, "Slide", {0, ComboS::slideToY}, {260, 160});
    Label(combo->comboRect, "Caption", "COMBO", {0, -46}, {260, 40}, 34, kTitle, kCyan, Text::HAlign::Center,
          3);
    combo->comboRectVal = Place(combo->comboRect, "Value", {0, 18}, {260, 96});
    auto labels =
        ShadowedLabel(combo->comboRectVal, "0", 88, kGold, kMagenta, {4, 5}, Text::HAlign::Center, 4);
    combo->comboT = {labels[0], labels[1]};
    for (Text* t : combo->comboT) t->tabularDigits = true;
    ui->comboS = combo;
}

QuestionS* BuildArrowRow(Engine& engine, Node* hud) {
    Node* area = PlaceOnCanvas(hud, "ArrowRow", {960, 790}, {1000, 110});
    PopsIn(area);
    Node* row = Place(area, "Row", {0, 0}, {400, QuestionS::rowHeight});
    // The row's own rectangle is the glass strip: the sequence sizes it by difficulty, and its
    // only children are the cells.
    AddGlass(row, 26);
    auto* qs = row->AddBehaviour<QuestionS>();
    qs->qItemPref = QItemS::templateName;
    for (const char* dir : {"left", "up", "right", "down"})
        qs->spriteQs.push_back(Pict(engine, std::string("arrow_") + dir + ".png"));
    return qs;
}

void BuildBeatBar(Engine& engine, Node* hud, UIS* ui) {
    Node* bar = PlaceOnCanvas(hud, "BeatBar", {960, 900}, {680, 56});
    AddGlass(bar, 28);
    Node* lane = Place(bar, "Lane", {0, 0}, {640, 8});
    AddRect(lane, kInk.WithAlpha(0.85f), 4);

    // The beats of the sweep: it starts on the bar's first beat and crosses one every 150 units.
    for (float x : {-150.0f, 150.0f})
        AddRect(Place(bar, "Tick", {x, 0}, {4, 26}), kSecondary.WithAlpha(0.35f), 2);

    // The target mark: judging bands around it, brightest where a Perfect lies.
    Node* target = Place(bar, "Target", {0, 0}, {30, 56});
    ui->ic = target;
    auto* haze = AddPicture(Place(target, "Glow", {0, 0}, {260, 150}), Pict(engine, "glow.png"), false);
    haze->color = kGold.WithAlpha(0.55f);
    haze->additive = true;
    AddRect(Place(target, "Cool", {0, 0}, {120, 44}), kViolet.WithAlpha(0.20f), 10);
    AddRect(Place(target, "Good", {0, 0}, {100, 44}), kLime.WithAlpha(0.18f), 10);
    AddRect(Place(target, "Great", {0, 0}, {60, 48}), kCyan.WithAlpha(0.30f), 10);
    auto* perfect = AddRect(Place(target, "Perfect", {0, 0}, {30, 56}), kWhite, 6);
    perfect->gradient = true;
    perfect->gradientTop = Color::Hex(0xFFF6C8);
    perfect->gradientBottom = kGold;
    AddRect(Place(target, "Core", {0, 0}, {4, 56}), kWhite.WithAlpha(0.9f), 2);

    // The flash of a press, a ring that grows from where the pointer was.
    Node* flash = Place(bar, "Flash", {UIS::sweepFromX, 0}, {104, 104});
    auto* ring = AddRect(flash, kWhite.WithAlpha(0), 52);
    ring->outlineWidth = 6;
    ring->outlineColor = kMagenta;
    auto* inner = AddRect(Place(flash, "Inner", {0, 0}, {80, 80}), kWhite.WithAlpha(0), 40);
    inner->outlineWidth = 3;
    inner->outlineColor = kCyan;
    flash->SetActive(false);
    ui->icEf = flash;

    // The pointer: a white line with a short trail behind it (it always sweeps rightwards).
    Node* pointer = Place(bar, "Pointer", {UIS::sweepFromX, 0}, {6, 76});
    const float trail[][2] = {{-9, 0.34f}, {-17, 0.2f}, {-25, 0.1f}};
    for (const auto& step : trail)
        AddRect(Place(pointer, "Trail", {step[0], 0}, {8, 64}), kCyan.WithAlpha(step[1]), 4);
    auto* pointerGlow =
        AddPicture(Place(pointer, "Glow", {0, 0}, {70, 110}), Pict(engine, "glow.png"), false);
    pointerGlow->color = kWhite.WithAlpha(0.45f);
    pointerGlow->additive = true;
    AddRect(Place(pointer, "Line", {0, 0}, {6, 76}), kWhite, 3);
    ui->icPointer = pointer;
}

Button* DirectionButton(Engine& engine, Node* panel, const char* name, Vec2 pos, const char* arrow,
                        const char* action, const std::vector<std::string>& keys, Vec2 tagOffset) {
    Node* n = Place(panel, name, pos, {130, 130});
    AddPicture(n, Pict(engine, "button_round.png"), false);
    AddPicture(Place(n, "Arrow", {0, 0}, {84, 84}), Pict(engine, std::string("arrow_") + arrow + ".png"));
    auto* button = n->AddBehaviour<Button>();
    button->keyAction = action;
    KeyTag(n, tagOffset, GameScene::KeyHint(keys));
    return button;
}

// The two game panels, shown only while play is on: the left one holds the arrow row and the
// diamond of direction buttons, the right one the beat button.
void BuildGamePanels(Engine& engine, Node* hud, UIS* ui, GameM* gm) {
    const auto& keys = GameScene::Config().keys;
    Node* left = FullCanvas(hud, "LeftPanel");
    ui->lPanel = left;
    gm->qs = BuildArrowRow(engine, left);

    Node* diamond = PlaceOnCanvas(left, "Pad", {290, 875}, {400, 400});
    PopsIn(diamond);
    auto* pad = AddPicture(Place(diamond, "Glow", {0, 0}, {470, 470}), Pict(engine, "glow.png"), false);
    pad->color = kViolet.WithAlpha(0.22f);
    const float d = 124;
    const Vec2 badge{50, 50};
    ui->uBtn = DirectionButton(engine, diamond, "Up", {0, -d}, "up", "up", keys[1], badge);
    ui->lBtn = DirectionButton(engine, diamond, "Left", {-d, 0}, "left", "left", keys[0], badge);
    ui->rBtn = DirectionButton(engine, diamond, "Right", {d, 0}, "right", "right", keys[2], badge);
    ui->dBtn = DirectionButton(engine, diamond, "Down", {0, d}, "down", "down", keys[3], badge);

    Node* right = FullCanvas(hud, "RightPanel");
    ui->rPanel = right;
    Node* beatArea = PlaceOnCanvas(right, "BeatArea", {1690, 880}, {300, 300});
    PopsIn(beatArea);
    auto* halo = AddPicture(Place(beatArea, "Glow", {0, 0}, {400, 400}), Pict(engine, "glow.png"), false);
    halo->color = kMagenta.WithAlpha(0.35f);
    halo->additive = true;
    Node* beat = Place(beatArea, "Beat", {0, 0}, {220, 220});
    AddPicture(beat, Pict(engine, "button_beat.png"), false);
    ui->beatBtn = beat->AddBehaviour<Button>();
    ui->beatBtn->keyAction = "beat";
    KeyTag(beat, {0, 124}, GameScene::KeyHint(keys[4]));
}

void BuildReadyGo(Node* hud, UIS* ui) {
    Node* widget = PlaceOnCanvas(hud, "ReadyGo", {960, 470}, {1200, 260});
    auto* ready = widget->AddBehaviour<ReadyGoS>();
    Node* cont = FullCanvas(widget, "Cont");
    ready->rectCont = cont;
    ready->teks =
        ShadowedLabel(cont, ReadyGoS::readyText, 220, kGold, kMagenta, {8, 10}, Text::HAlign::Center, 6);
    cont->scale = {0, 0, 0};
    widget->SetActive(false);
    ui->readyGoS = ready;
}

// ---- the panels over the match --------------------------------------------------------------

// A dimmed full-screen layer that takes every touch, with a glass panel that pops in.
Node* Overlay(Node* canvas, const char* name, Vec2 panelSize) {
    Node* layer = FullCanvas(canvas, name);
    auto* group = layer->AddBehaviour<CanvasGroup>();
    group->blocksRaycasts = true;
    Node* dim = FullCanvas(layer, "Dim");
    AddRect(dim, kInk.WithAlpha(0.6f))->raycastTarget = true;
    Node* panel = Place(layer, "Panel", {0, 0}, panelSize);
    AddGlass(panel);
    auto* pop = layer->AddBehaviour<AnimShowUI>();
    pop->cg = group;
    pop->rect = panel;
    return panel;
}

ResultS* BuildResult(Engine& engine, Node* canvas) {
    Node* panel = Overlay(canvas, "Result", {1080, 800});
    Node* layer = panel->Parent();
    auto* result = layer->AddBehaviour<ResultS>();

    Label(panel, "Header", "RESULT", {0, -352}, {400, 40}, 30, kTitle, kSecondary, Text::HAlign::Center, 0);
    result->statusT =
        Label(panel, "StatusT", "Win", {0, -270}, {900, 140}, 130, kTitle, kGold, Text::HAlign::Center, 5);

    Node* score = Place(panel, "Score", {0, -150}, {700, 100});
    result->scoreT = ShadowedLabel(score, "0", 96, kWhite, kMagenta.WithAlpha(0.6f), {4, 5});
    for (Text* t : result->scoreT) t->tabularDigits = true;

    Node* diff = Place(panel, "Difficulty", {0, -66}, {220, 50});
    result->diffImg = AddRect(diff, kLime, 25);
    Node* diffLabel = diff->CreateChild("Label");
    RectLayout::Stretch(*diffLabel, 0, -2, 0, 0);
    AddLabel(diffLabel, "Easy", 32, kTitle, kInk, Text::HAlign::Center, 0);
    result->diffColors = {kLime, kGold, kMagenta};

    AddRect(Place(panel, "Divider", {0, -12}, {940, 2}), kBorder.WithAlpha(0.7f));

    // The six counts, one per row, in their judgement colours; the player line beside them.
    Node* counts = Place(panel, "ResultTCont", {-230, 132}, {420, 264});
    result->resultTCont = counts;
    const Color countColors[] = {kGold, kCyan, kLime, kViolet, kMissGrey, Color::Hex(0xFF5C7A)};
    const char* countNames[] = {"Perfect: ", "Great: ", "Good: ", "Cool: ", "Miss: ", "Fail: "};
    for (int i = 0; i < 6; ++i) {
        Node* rowNode = Place(counts, "Count", {0, -110.0f + 44.0f * static_cast<float>(i)}, {420, 44});
        AddLabel(rowNode, std::string(countNames[i]) + "0", 34, kTitle, countColors[i], Text::HAlign::Left,
                 3);
    }

    Node* user = Place(panel, "UserT", {250, 132}, {420, 264});
    result->userT = AddLabel(user, "", 32, kBody, kWhite, Text::HAlign::Left, 3);
    result->userT->vAlign = Text::VAlign::Top;
    result->userT->lineSpacing = 1.2f;

    result->homeBtn = WideButton(engine, panel, "Home", {-200, 335}, "HOME", kWhite);
    result->restartBtn = WideButton(engine, panel, "Restart", {200, 335}, "RESTART", kGold);
    layer->SetActive(false);
    return result;
}

void BuildContinue(Engine& engine, Node* canvas) {
    Node* panel = Overlay(canvas, "Continue", {840, 480});
    Node* layer = panel->Parent();
    auto* dialog = layer->AddBehaviour<ContinueS>();
    Label(panel, "Title", "Continue?", {0, -160}, {760, 100}, 88, kTitle, kGold, Text::HAlign::Center, 4);
    Label(panel, "Text", "Watch a short video to keep dancing", {0, -80}, {760, 50}, 32, kBody, kSecondary,
          Text::HAlign::Center, 0);

    Node* track = Place(panel, "Bar", {0, 0}, {620, 28});
    AddRect(track, kInk.WithAlpha(0.9f), 14);
    Node* fill = track->CreateChild("Fill");
    RectLayout::Stretch(*fill);
    dialog->barTimer = AddRect(fill, kMagenta, 14);
    dialog->barTimer->gradient = true;
    dialog->barTimer->gradientTop = Color::Hex(0xFF8FD1);
    dialog->barTimer->gradientBottom = kMagenta;
    dialog->barTimer->fillMethod = Image::FillMethod::Horizontal;

    dialog->YBtn = WideButton(engine, panel, "Yes", {-180, 140}, "YES", kGold);
    dialog->NBtn = WideButton(engine, panel, "No", {180, 140}, "NO", kWhite);
    layer->SetActive(false);
}

PrepareS* BuildPrepare(Node* canvas) {
    Node* layer = FullCanvas(canvas, "Prepare");
    auto* prepare = layer->AddBehaviour<PrepareS>();
    layer->SetActive(false);
    return prepare;
}

}  // namespace

// ---- options ----------------------------------------------------------------------------------

GameScene::Options& GameScene::Config() {
    static Options options;
    return options;
}

void GameScene::ApplySettings(const Settings& settings) {
    Options& o = Config();
    o.inputOffsetMs = static_cast<float>(settings.inputOffsetMs);
    o.keys = {settings.keyLeft, settings.keyUp, settings.keyRight, settings.keyDown, settings.keyBeat};
    if (settings.scene == name) SetMatch(settings.track, settings.dancer);
}

void GameScene::SetMatch(int track, int dancer) {
    GlobalVarS* g = GlobalVarS::Instance;
    if (!g) return;
    // An index past the catalog plays its first entry, so the name, the difficulty, the music
    // and the best score all speak of the same track.
    const ListTrack* tracks = ListTrack::Instance;
    if (tracks && (track < 0 || static_cast<size_t>(track) >= tracks->DtTrackList.size())) {
        Log::Warn("there is no track {}; the match plays track 0", track);
        track = 0;
    }
    g->songID = track;
    if (tracks) {
        g->songName = tracks->GetSong();
        g->difficulty = tracks->GetDifficulty();
    }
    const ListCharacter* dancers = ListCharacter::Instance;
    if (dancers && !dancers->GetIDStrByIdx(dancer)) {
        Log::Warn("there is no dancer {}; the match takes dancer 0", dancer);
        dancer = 0;
    }
    g->charaID = dancer;
}

std::string GameScene::KeyHint(const std::vector<std::string>& keyNames) {
    std::string hint;
    for (const std::string& key : keyNames) {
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
        if (!hint.empty()) hint += "  ";
        hint += shown;
    }
    return hint;
}

// ---- the scene --------------------------------------------------------------------------------

void GameScene::Register(Engine& engine) {
    engine.RegisterScene(name, &GameScene::Build);
}

void GameScene::Build(Engine& engine) {
    Engine::BuildScope scope(engine);
    if (!engine.HasTemplate(QItemS::templateName)) QItemS::RegisterTemplate(engine);

    // The controller first: its update (the match clock, the end of the match) runs before the
    // HUD's, so a sweep that ends with the track is not counted against the player.
    Node* controller = engine.CreateNode("GameM");
    auto* gm = controller->AddBehaviour<GameM>();

    const StageParts stage = BuildStage(engine);
    gm->ctg = stage.ctg;
    gm->charaPos = stage.charaPos;

    Node* canvas = engine.CreateNode("Canvas");
    RectLayout::Stretch(*canvas);
    Node* hud = FullCanvas(canvas, "HUD");
    auto* ui = hud->AddBehaviour<UIS>();
    ui->inputOffsetMs = Config().inputOffsetMs;
    gm->uiS = ui;

    BuildTopPanel(engine, hud, ui);
    BuildJudgement(engine, hud, ui);
    BuildCombo(hud, ui);
    BuildBeatBar(engine, hud, ui);
    BuildGamePanels(engine, hud, ui, gm);
    BuildReadyGo(hud, ui);

    gm->prepareS = BuildPrepare(canvas);
    gm->resultS = BuildResult(engine, canvas);
    BuildContinue(engine, canvas);
}

}  // namespace bs
