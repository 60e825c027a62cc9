/*
 * Runs the settings panel: volumes, input offset, window mode and size, and key bindings.
 * BuildPanel creates the widgets and rows, Init binds them, and Refresh writes the current values
 * into the texts. Each edit changes the settings or game structs first and then calls Changed,
 * which redraws, tells the owner through onApply and saves the named keys. Key binding takes a
 * detour: BeginBind waits for the next key press, and its callback leads to BindKey or ClearKey.
 * The calibration card reports its result back through SetOffset.
 */
#include "menu/SettingS.h"

#include <SDL_keyboard.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "config/SettingsWriter.h"
#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/CalibrationS.h"
#include "sound/SoundS.h"
#include "ui/UiKit.h"

namespace bs {

namespace {

// The button sound, then the click.
void Bind(Button* button, std::function<void()> click) {
    UiKit::OnClick(button, [click = std::move(click)] {
        if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
        click();
    });
}

// Compares key names without regard to letter case, so "space" and "Space" count as one key. The
// casts are needed because std::tolower is undefined for negative char values.
bool SameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// {"Left", "A"} becomes "Left, A"; an empty list reads "(none)".
std::string JoinKeys(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& k : keys) out += (out.empty() ? "" : ", ") + k;
    return out.empty() ? std::string("(none)") : out;
}

// The actions whose keys must not overlap. BindKey and ResetKeys dereference KeysOf for each name
// here without a check, so a name added to this list also needs an entry in KeysIn. "fullscreen"
// has no row in the panel, but its key is protected here all the same.
const char* kActions[] = {"left", "up", "right", "down", "beat", "back", "fullscreen"};

}  // namespace

// Kept in ascending order: WindowChoices takes the last entry as the largest, and NextWindowSize
// steps through them in this order.
const std::vector<SettingS::Size>& SettingS::WindowSizes() {
    static const std::vector<Size> sizes{{960, 540},   {1280, 720},  {1600, 900},
                                         {1920, 1080}, {2560, 1440}, {3840, 2160}};
    return sizes;
}

// The presets that fit the usable area, plus one fitted size when it beats them in both
// directions. A usable area of 1920 x 1040 keeps 960 x 540 to 1600 x 900, as 1920 x 1080 is too
// tall. The result always has at least one entry, which NextWindowSize needs for its modulo.
std::vector<SettingS::Size> SettingS::WindowChoices() const {
    // Until OnEnable has learned the display's usable size, every preset is offered.
    if (usable.width <= 0 || usable.height <= 0) return WindowSizes();
    std::vector<Size> choices;
    for (const Size& s : WindowSizes())
        if (s.width <= usable.width && s.height <= usable.height) choices.push_back(s);
    // The largest window of the canvas's shape the display takes, e.g. above a desktop panel.
    Size largest = WindowSizes().back();
    Window::FitInside(largest.width, largest.height, usable.width, usable.height);
    if (choices.empty() || (largest.width > choices.back().width && largest.height > choices.back().height))
        choices.push_back(largest);
    return choices;
}

namespace {

// Finds an action's key list in the structs passed in, not in the panel's own, so that ResetKeys
// can ask the same question of freshly made defaults. The pointer leads into those structs and
// lives only as long as they do; an unknown action gives null.
std::vector<std::string>* KeysIn(Settings& settings, GameSettings& game, const std::string& action) {
    for (const GameSettings::KeyAction& k : GameSettings::KeyActions())
        if (action == k.action) return &(game.*k.keys);
    if (action == "back") return &settings.keyBack;
    if (action == "fullscreen") return &settings.keyFullscreen;
    return nullptr;
}

}  // namespace

std::vector<std::string>* SettingS::KeysOf(const std::string& action) {
    return KeysIn(settings, game, action);
}

// The directions only get a capital first letter, "left" to "Left"; the other actions have fixed
// wording.
std::string SettingS::ActionLabel(const std::string& action) {
    if (action == "beat") return "Beat";
    if (action == "back") return "Back / pause";
    if (action == "fullscreen") return "Fullscreen";
    std::string label = action;
    if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    return label;
}

// The widgets, keyRows and calibrationS must be in place before this runs, since listeners are
// bound just to what exists now.
void SettingS::Init() {
    Bind(musicDownBtn, [this] { ChangeMusic(-volumeStep); });
    Bind(musicUpBtn, [this] { ChangeMusic(volumeStep); });
    Bind(effectsDownBtn, [this] { ChangeEffects(-volumeStep); });
    Bind(effectsUpBtn, [this] { ChangeEffects(volumeStep); });
    Bind(offsetDownBtn, [this] { ChangeOffset(-offsetStepMs); });
    Bind(offsetUpBtn, [this] { ChangeOffset(offsetStepMs); });
    Bind(calibrateBtn, [this] { ShowCalibration(true); });
    Bind(fullscreenBtn, [this] { ToggleFullscreen(); });
    Bind(sizeBtn, [this] { NextWindowSize(); });
    // The listeners hold the row's index instead of a pointer to it, so they do not depend on
    // where the vector keeps its elements. The order of keyRows must therefore stay as it is after
    // this.
    for (size_t i = 0; i < keyRows.size(); ++i) {
        for (int slot = 0; slot < keySlots; ++slot)
            if (keyRows[i].bindBtn[slot])
                Bind(keyRows[i].bindBtn[slot], [this, i, slot] { BeginBind(i, slot); });
        if (keyRows[i].resetBtn) Bind(keyRows[i].resetBtn, [this, i] { ResetKeys(keyRows[i].action); });
    }
    if (calibrationS) {
        calibrationS->Init();
        // The calibrated value takes the same path as the - and + buttons, so it is clamped, shown
        // and saved like theirs.
        calibrationS->onApply = [this](int offsetMs) { SetOffset(offsetMs); };
        calibrationS->onClose = [this] { ShowCalibration(false); };
    }
    Refresh();
}

// Redraws everything from the structs and changes no setting, so it can be called at any time;
// missing texts are skipped.
void SettingS::Refresh() {
    auto percent = [](float v) { return fmt::format("{}%", static_cast<int>(std::lround(v * 100))); };
    if (musicT) musicT->text = percent(settings.musicVolume);
    if (effectsT) effectsT->text = percent(settings.effectsVolume);
    // The sign is always written: 15 reads "+15 ms", -20 reads "-20 ms" and 0 reads "+0 ms".
    if (offsetT) offsetT->text = fmt::format("{:+d} ms", settings.inputOffsetMs);
    if (fullscreenT) fullscreenT->text = settings.fullscreen ? "ON" : "OFF";
    if (sizeT) sizeT->text = fmt::format("{} x {}", settings.windowWidth, settings.windowHeight);
    for (size_t i = 0; i < keyRows.size(); ++i) {
        KeyRow& row = keyRows[i];
        const auto* keys = KeysOf(row.action);
        for (int slot = 0; slot < keySlots; ++slot) {
            Text* t = row.keysT[slot];
            if (!t) continue;
            // The slot waiting for a key shows the prompt in place of its key. An empty first slot
            // reads "(none)", an empty second one "+".
            if (static_cast<int>(i) == bindingRow && slot == bindingSlot)
                t->text = "Press a key...";
            else if (keys && slot < static_cast<int>(keys->size()))
                t->text = (*keys)[slot];
            else
                t->text = slot == 0 ? "(none)" : "+";
        }
    }
}

void SettingS::Message(std::string text) {
    if (messageT) messageT->text = std::move(text);
}

// The common end of every edit, called after the structs have changed. The keys name the entries
// that this edit touched. The new values are shown and applied before the save is tried, so a
// failed save leaves them in force for this run and only puts up a message.
void SettingS::Changed(std::vector<std::string> keys) {
    Refresh();
    if (onApply) onApply(settings, game);
    // Without a settings file the changes live in memory only.
    if (file.empty()) return;
    // One file holds the engine's settings and the game's.
    config::Values values = Settings::Table().Bind(settings);
    values.Append(GameSettings::Table().Bind(game));
    std::string error;
    if (!config::SettingsWriter::Save(file, values, keys, error)) {
        Log::Error("{}", error);
        Message("The settings could not be saved: " + error);
    }
}

void SettingS::ChangeMusic(float delta) {
    // Rounding to whole tenths keeps float errors from piling up over many clicks: 0.7 and a delta
    // of 0.1 give 0.8. The clamp stops at silence and at full volume.
    settings.musicVolume = std::clamp(std::round((settings.musicVolume + delta) * 10) / 10, 0.0f, 1.0f);
    Changed({"audio.music_volume"});
}

void SettingS::ChangeEffects(float delta) {
    settings.effectsVolume = std::clamp(std::round((settings.effectsVolume + delta) * 10) / 10, 0.0f, 1.0f);
    Changed({"audio.effects_volume"});
}

// Stepping past the limit stops at it: from 995, a delta of 10 ends at 1000.
void SettingS::ChangeOffset(int deltaMs) {
    SetOffset(settings.inputOffsetMs + deltaMs);
}

void SettingS::SetOffset(int offsetMs) {
    // The range the settings file accepts.
    settings.inputOffsetMs = std::clamp(offsetMs, -1000, 1000);
    Changed({"input.offset_ms"});
}

void SettingS::ToggleFullscreen() {
    settings.fullscreen = !settings.fullscreen;
    Changed({"window.fullscreen"});
}

// Moves to the choice after the present size and wraps at the end. With all six presets, 1280 x
// 720 at index 1 leads to 1600 x 900, and 3840 x 2160 gives 6 % 6 = 0, so 960 x 540.
void SettingS::NextWindowSize() {
    const std::vector<Size> sizes = WindowChoices();
    // A size that is not among the choices, such as one typed into the settings file, leads to the
    // first choice.
    size_t next = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i].width == settings.windowWidth && sizes[i].height == settings.windowHeight) next = i + 1;
    const Size s = sizes[next % sizes.size()];
    settings.windowWidth = s.width;
    settings.windowHeight = s.height;
    Changed({"window.width", "window.height"});
}

// Puts a key into one slot of an action. On false, refusal holds the text for the player and no
// binding has changed. On true the list is up to date but neither shown nor saved; the caller does
// that through Changed.
bool SettingS::BindKey(const std::string& action, const std::string& key, std::string& refusal, int slot) {
    std::vector<std::string>* keys = KeysOf(action);
    if (!keys) {
        refusal = fmt::format("There is no action \"{}\"", action);
        return false;
    }
    // Only names that SDL can turn back into a key are accepted, because the binding is stored as
    // a name.
    if (SDL_GetKeyFromName(key.c_str()) == SDLK_UNKNOWN) {
        refusal = fmt::format("\"{}\" cannot be bound", key);
        return false;
    }
    // One key may serve only one action, so a key held by another action is refused rather than
    // taken away from it.
    for (const char* other : kActions) {
        if (other == action) continue;
        for (const std::string& k : *KeysOf(other))
            if (SameKey(k, key)) {
                refusal =
                    fmt::format("The {} key is already bound to {}; pick another", key, ActionLabel(other));
                return false;
            }
    }
    // The new key in its slot; the action's other key stays, or trades places with it when the
    // action had the key there already.
    const size_t at = static_cast<size_t>(std::clamp(slot, 0, keySlots - 1));
    // With {"Left", "A"}, pressing A for the first slot gives {"A", "Left"}. With {"Left"} alone,
    // pressing Left for the second slot changes nothing, so a key is never listed twice.
    for (size_t i = 0; i < keys->size(); ++i)
        if (SameKey((*keys)[i], key)) {
            if (i != at && at < keys->size()) std::swap((*keys)[i], (*keys)[at]);
            return true;
        }
    // A slot past the end of the list appends, so the list has no holes: a key set for the second
    // slot of an empty list becomes the first.
    if (at < keys->size())
        (*keys)[at] = key;
    else
        keys->push_back(key);
    return true;
}

// Clearing a slot that holds no key counts as done. False comes back only for the action's last
// key, which has to stay so that the action can still be used.
bool SettingS::ClearKey(const std::string& action, int slot, std::string& refusal) {
    std::vector<std::string>* keys = KeysOf(action);
    if (!keys || slot < 0 || slot >= static_cast<int>(keys->size())) return true;
    if (keys->size() == 1) {
        refusal = fmt::format("{} needs a key; bind another one first", ActionLabel(action));
        return false;
    }
    // Erasing the first key moves the second one up into its slot.
    keys->erase(keys->begin() + slot);
    return true;
}

// Gives an action its default keys back, except those that another action holds by now. If "left"
// defaults to Left and A while "up" has taken A, it gets Left alone and the message says that A
// stays with Up.
void SettingS::ResetKeys(const std::string& action) {
    std::vector<std::string>* keys = KeysOf(action);
    if (!keys) return;
    // The defaults are the settings structs' own.
    Settings engineDefaults;
    GameSettings gameDefaults;
    // Not null here: KeysOf has just resolved the same action through the same function.
    const std::vector<std::string>* wanted = KeysIn(engineDefaults, gameDefaults, action);
    std::vector<std::string> kept;
    std::string taken;
    for (const std::string& key : *wanted) {
        std::string owner;
        for (const char* other : kActions)
            if (other != action)
                for (const std::string& k : *KeysOf(other))
                    if (SameKey(k, key)) owner = other;
        if (owner.empty())
            kept.push_back(key);
        else
            taken += fmt::format("{}{} stays with {}", taken.empty() ? "" : ", ", key, ActionLabel(owner));
    }
    // With every default key taken, the present keys stay and nothing is saved; an empty list
    // would leave the action without a key.
    if (kept.empty()) {
        Message(ActionLabel(action) + ": its keys are bound elsewhere (" + taken + ")");
        return;
    }
    *keys = kept;
    Message(ActionLabel(action) + ": " + JoinKeys(kept) + (taken.empty() ? "" : " (" + taken + ")"));
    Changed({"keys." + action});
}

// Starts waiting for a key. bindingRow and bindingSlot mark the slot for Refresh to show the
// prompt, and a bindingRow of 0 or more tells OnDisable that there is a capture to cancel.
void SettingS::BeginBind(size_t row, int slot) {
    if (row >= keyRows.size() || slot < 0 || slot >= keySlots) return;
    InputSystem* input = InputSystem::Of(GetEngine());
    if (!input) return;
    bindingRow = static_cast<int>(row);
    bindingSlot = slot;
    Message("Press the key for " + ActionLabel(keyRows[row].action) + (slot == 0 ? "" : " (second key)") +
            "; Escape cancels, Delete clears");
    Refresh();
    input->CaptureNextKey([this, row, slot](const std::string& key) {
        // Reset before anything else, so that every Refresh below shows the slot's real key again
        // instead of the prompt.
        bindingRow = -1;
        const std::string action = keyRows[row].action;
        // Escape cancels for every action but "back", where it goes on to BindKey like any other
        // key.
        if (SameKey(key, "Escape") && action != "back") {
            Message("");
            Refresh();
            return;
        }
        std::string refusal;
        // Delete is taken as the command to clear the slot, so it cannot be bound from this panel.
        if (SameKey(key, "Delete")) {
            if (!ClearKey(action, slot, refusal)) {
                Message(refusal);
                Refresh();
                return;
            }
            Message(ActionLabel(action) + ": " + JoinKeys(*KeysOf(action)));
            Changed({"keys." + action});
            return;
        }
        if (!BindKey(action, key, refusal, slot)) {
            Message(refusal);
            Refresh();
            return;
        }
        // The message comes before Changed, so that the notice of a failed save replaces it and is
        // not overwritten.
        Message(ActionLabel(action) + ": " + JoinKeys(*KeysOf(action)));
        Changed({"keys." + action});
    });
}

// The card is switched on before Begin, and hiding it does not call Begin.
void SettingS::ShowCalibration(bool val) {
    if (calibrationCont) calibrationCont->SetActive(val);
    if (val && calibrationS) calibrationS->Begin();
}

// An open calibration card takes Back first; onClose for the whole panel runs only when no card is
// showing.
void SettingS::ClickBack() {
    if (calibrationCont && calibrationCont->ActiveSelf()) {
        if (calibrationS)
            calibrationS->ClickCancel();
        else
            ShowCalibration(false);
        return;
    }
    if (onClose) onClose();
}

void SettingS::Awake() {
    Init();
}

void SettingS::OnEnable() {
    // The display may have changed since the panel last opened (the window moved), and F11 may
    // have changed fullscreen: the panel shows the window as it is.
    if (App* app = App::Current()) {
        int w = 0, h = 0;
        // If the size cannot be read, the last known one stays in use.
        if (app->UsableDisplaySize(w, h)) usable = {w, h};
        if (const Window* window = app->GetWindow()) settings.fullscreen = window->IsFullscreen();
    }
    // Drops the message left from the last time the panel was open.
    Message("");
    Refresh();
}

void SettingS::OnDisable() {
    // A panel closed while waiting for a key does not keep the keyboard.
    if (bindingRow >= 0)
        if (InputSystem* input = InputSystem::Of(GetEngine())) input->CancelCapture();
    bindingRow = -1;
}

}  // namespace bs

namespace bs {

namespace {

constexpr auto kTitle = Text::FontFace::Title;
constexpr auto kBody = Text::FontFace::Body;

// A small round glass button with a glyph, for the - and + of a value.
Button* StepButton(Node* parent, const char* name, const char* glyph, Vec2 topLeft, Color accent) {
    Node* n = UiKit::Place(parent, name, topLeft, {64, 64});
    // A radius of 32 on a 64 square makes the button round.
    Image* img = UiKit::Glass(n, 32);
    img->outlineColor = accent;
    img->outlineWidth = 3;
    auto* button = n->AddBehaviour<Button>();
    UiKit::Label(n, "Glyph", glyph, 40, kTitle, accent, {0, 2}, {64, 60}, Text::HAlign::Center);
    return button;
}

// A glass pill button with a caption.
Button* PillButton(Node* parent, const char* name, const char* caption, Vec2 topLeft, Vec2 size,
                   Color accent) {
    Node* n = UiKit::Place(parent, name, topLeft, size);
    Image* img = UiKit::Glass(n, size.y / 2);
    img->outlineColor = accent;
    img->outlineWidth = 3;
    auto* button = n->AddBehaviour<Button>();
    UiKit::Label(n, "Caption", caption, 28, kTitle, accent, {0, 2}, size, Text::HAlign::Center);
    return button;
}

// One row: its name on the left, then what the caller puts at x 360 and on.
Node* Row(Node* body, const char* name, const std::string& label, float y) {
    // Rows are 72 tall and BuildPanel sets them 84 apart, which leaves a gap of 12.
    Node* row = UiKit::Place(body, name, {40, y}, {1040, 72});
    UiKit::Label(row, "Name", label, 32, kBody, UiKit::secondary, {0, 14}, {330, 44});
    return row;
}

Text* Value(Node* row, float x, float width) {
    return UiKit::Label(row, "Value", "", 34, kTitle, UiKit::white, {x, 12}, {width, 48},
                        Text::HAlign::Center);
}

}  // namespace

// Builds the whole panel with fixed coordinates and stores each widget in the field that Init and
// Refresh use. The callers' onClose and onApply are left for the owner to set.
SettingS* SettingS::BuildPanel(Engine& engine, Node* canvas) {
    Engine::BuildScope scope(engine);
    UiKit::Panel p = UiKit::MakePanel(canvas, "SettingS", "SETTINGS", {1120, 1000});
    auto* panel = p.root->AddBehaviour<SettingS>();
    Node* body = p.body;

    // Sound.
    Node* music = Row(body, "Music", "Music volume", 0);
    panel->musicDownBtn = StepButton(music, "Down", "-", {360, 4}, UiKit::cyan);
    panel->musicT = Value(music, 436, 160);
    panel->musicUpBtn = StepButton(music, "Up", "+", {608, 4}, UiKit::cyan);
    Node* effects = Row(body, "Effects", "Effects volume", 84);
    panel->effectsDownBtn = StepButton(effects, "Down", "-", {360, 4}, UiKit::cyan);
    panel->effectsT = Value(effects, 436, 160);
    panel->effectsUpBtn = StepButton(effects, "Up", "+", {608, 4}, UiKit::cyan);

    // Timing.
    Node* offset = Row(body, "Offset", "Input offset", 168);
    panel->offsetDownBtn = StepButton(offset, "Down", "-", {360, 4}, UiKit::gold);
    panel->offsetT = Value(offset, 436, 160);
    panel->offsetUpBtn = StepButton(offset, "Up", "+", {608, 4}, UiKit::gold);
    panel->calibrateBtn = PillButton(offset, "Calibrate", "CALIBRATE", {700, 4}, {300, 64}, UiKit::gold);

    // Window.
    Node* screen = Row(body, "Fullscreen", "Fullscreen", 252);
    panel->fullscreenBtn = PillButton(screen, "Toggle", "", {360, 4}, {312, 64}, UiKit::violet);
    // The pill's own caption serves as the value text, so Refresh writes ON or OFF straight onto
    // the button; the size button works the same way.
    panel->fullscreenT = panel->fullscreenBtn->node->Find("Caption")->Get<Text>();
    Node* size = Row(body, "Size", "Window size", 336);
    panel->sizeBtn = PillButton(size, "Next", "", {360, 4}, {312, 64}, UiKit::violet);
    panel->sizeT = panel->sizeBtn->node->Find("Caption")->Get<Text>();

    // Keys: two columns of three.
    UiKit::Label(body, "KeysHeading", "KEYS", 30, kTitle, UiKit::magenta, {40, 430}, {400, 40});
    const char* actions[] = {"left", "up", "right", "down", "beat", "back"};
    for (int i = 0; i < 6; ++i) {
        const float x = 40.0f + 520.0f * static_cast<float>(i / 3);
        const float y = 480.0f + 84.0f * static_cast<float>(i % 3);
        Node* row = UiKit::Place(body, "Key", {x, y}, {500, 72});
        UiKit::Label(row, "Name", ActionLabel(actions[i]), 28, kBody, UiKit::secondary, {0, 16}, {130, 40});
        KeyRow keyRow{actions[i], {}, {}, nullptr};
        for (int slot = 0; slot < keySlots; ++slot) {
            // The second slot starts at 264 and ends at 392, just short of RESET at 400.
            Button* bind = PillButton(row, slot == 0 ? "Bind" : "Bind2", "", {130.0f + 134.0f * slot, 4},
                                      {128, 64}, UiKit::lime);
            Text* keys = bind->node->Find("Caption")->Get<Text>();
            keys->color = slot == 0 ? UiKit::white : UiKit::secondary;
            keys->fontSize = 24;
            keyRow.bindBtn[static_cast<size_t>(slot)] = bind;
            keyRow.keysT[static_cast<size_t>(slot)] = keys;
        }
        keyRow.resetBtn = PillButton(row, "Reset", "RESET", {400, 8}, {96, 56}, UiKit::secondary);
        keyRow.resetBtn->node->Find("Caption")->Get<Text>()->fontSize = 20;
        // The row is copied into the vector, so its buttons and texts have to be filled in before
        // this point.
        panel->keyRows.push_back(keyRow);
    }
    panel->messageT = UiKit::Label(body, "Message", "", 28, kBody, UiKit::gold, {40, 746}, {1040, 40},
                                   Text::HAlign::Center);

    // The calibration card, over the panel's body while it runs.
    Node* cal = UiKit::Fill(p.box, "Calibration");
    UiKit::Plate(UiKit::Fill(cal, "Dim"), UiKit::outline.WithAlpha(0.75f), 24)->raycastTarget = true;
    Node* card = UiKit::PlaceCentred(cal, "Card", {0, 40}, {960, 720});
    UiKit::Glass(card);
    auto* calibration = card->AddBehaviour<CalibrationS>();
    UiKit::Label(card, "Title", "CALIBRATE", 56, kTitle, UiKit::gold, {0, 30}, {960, 70},
                 Text::HAlign::Center);
    UiKit::Label(card, "Hint", "A click plays at 160 BPM. Tap the pad or your beat key on every click.", 28,
                 kBody, UiKit::secondary, {60, 110}, {840, 40}, Text::HAlign::Center);
    calibration->statusT = UiKit::Label(card, "Status", "", 34, kTitle, UiKit::white, {60, 170}, {840, 50},
                                        Text::HAlign::Center);
    Node* pad = UiKit::PlaceCentred(card, "Pad", {0, -20}, {240, 240});
    Image* padImg = UiKit::Plate(pad, UiKit::magenta.WithAlpha(0.85f), 120);
    padImg->outlineColor = UiKit::white;
    padImg->outlineWidth = 4;
    UiKit::Label(pad, "Caption", "TAP", 64, kTitle, UiKit::white, {0, 0}, {240, 240}, Text::HAlign::Center);
    calibration->tapBtn = pad->AddBehaviour<Button>();
    // Names the same action as the key row above, which is what the hint means by the beat key.
    calibration->tapBtn->keyAction = "beat";
    calibration->resultT =
        UiKit::Label(card, "Result", "", 34, kTitle, UiKit::lime, {60, 480}, {840, 50}, Text::HAlign::Center);
    // Three buttons of 250 with gaps of 25 leave 80 free on either side of the 960 card.
    calibration->applyBtn = PillButton(card, "Apply", "APPLY", {80, 580}, {250, 80}, UiKit::lime);
    calibration->againBtn = PillButton(card, "Again", "AGAIN", {355, 580}, {250, 80}, UiKit::cyan);
    calibration->cancelBtn = PillButton(card, "Cancel", "CLOSE", {630, 580}, {250, 80}, UiKit::white);
    panel->calibrationS = calibration;
    panel->calibrationCont = cal;
    // The card stays hidden until ShowCalibration(true).
    cal->SetActive(false);

    // Reads onClose at the time of the click, so the owner may set it after the panel is built.
    if (p.close)
        p.close->AddListener([panel] {
            if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
            if (panel->onClose) panel->onClose();
        });
    return panel;
}

}  // namespace bs
