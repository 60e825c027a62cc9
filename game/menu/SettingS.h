#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Settings.h"
#include "profile/GameSettings.h"

namespace bs {

class Button;
class Engine;
class CalibrationS;
class Text;

// The settings panel of the menu: music and effects volume, the input offset with its
// calibration, two keys for each action (press a slot, then a key to bind it; a key another
// action has is refused with a message; a reset brings the action's own keys back), fullscreen and the window
// size (only sizes that fit the display). Each change is applied at once (onApply) and written to the
// settings file, keeping the file's comments and other keys.
class SettingS : public Behaviour {
public:
    // An action's two keys, each bound by pressing its button then the key, and a reset.
    struct KeyRow {
        std::string action;  // "left", "up", "right", "down", "beat", "back"
        std::array<Text*, 2> keysT{};
        std::array<Button*, 2> bindBtn{};
        Button* resetBtn = nullptr;
    };
    static constexpr int keySlots = 2;
    struct Size {
        int width, height;
        bool operator==(const Size&) const = default;
    };
    // The window sizes the panel knows, smallest first.
    static const std::vector<Size>& WindowSizes();
    // The part of the display a window may take (the app's, read as the panel opens); 0 x 0 when
    // it is not known, and then every size is offered.
    Size usable{0, 0};
    // The sizes the size button cycles through: those that fit the usable area, then the largest
    // of the game's shape that fits it when it is larger than those.
    std::vector<Size> WindowChoices() const;

    Settings settings;           // what the panel shows and writes: the engine's settings
    GameSettings game;           // ... and the game's (the match's keys)
    std::filesystem::path file;  // the settings file; empty writes nothing
    // The change, live (audio, input, window).
    std::function<void(const Settings&, const GameSettings&)> onApply;
    std::function<void()> onClose;  // hides the panel

    Text* musicT = nullptr;
    Text* effectsT = nullptr;
    Text* offsetT = nullptr;
    Text* fullscreenT = nullptr;
    Text* sizeT = nullptr;
    Text* messageT = nullptr;  // refusals and failures, in plain words
    Button* musicDownBtn = nullptr;
    Button* musicUpBtn = nullptr;
    Button* effectsDownBtn = nullptr;
    Button* effectsUpBtn = nullptr;
    Button* offsetDownBtn = nullptr;
    Button* offsetUpBtn = nullptr;
    Button* calibrateBtn = nullptr;
    Button* fullscreenBtn = nullptr;
    Button* sizeBtn = nullptr;
    std::vector<KeyRow> keyRows;
    CalibrationS* calibrationS = nullptr;
    Node* calibrationCont = nullptr;  // shown over the panel while calibrating

    // The panel on the 1920x1080 canvas, hidden: rows of values with their buttons, the keys,
    // the calibration card over it. Close hides it through onClose.
    static SettingS* BuildPanel(Engine& engine, Node* canvas);

    static constexpr float volumeStep = 0.1f;
    static constexpr int offsetStepMs = 5;

    void Init();
    void Refresh();

    void ChangeMusic(float delta);
    void ChangeEffects(float delta);
    void ChangeOffset(int deltaMs);
    void SetOffset(int offsetMs);
    void ToggleFullscreen();
    void NextWindowSize();
    // Waits for the next key and binds it to the row's action in that slot (0 the first key, 1
    // the second); Escape cancels, Delete clears the slot.
    void BeginBind(size_t row, int slot = 0);
    // Makes key the action's key in that slot (the action's other key stays; a key the action had
    // in the other slot moves). Refused, with the reason in `refusal`, when another action has it
    // or SDL does not know it.
    bool BindKey(const std::string& action, const std::string& key, std::string& refusal, int slot = 0);
    // Takes the key out of that slot; refused when it is the action's only key (an action without
    // a key cannot be played).
    bool ClearKey(const std::string& action, int slot, std::string& refusal);
    // The action's keys as they come with the game. A default key another action has now stays
    // with that action; the message says so.
    void ResetKeys(const std::string& action);
    void ShowCalibration(bool val);
    // The back key: leaves the calibration when it is open, else closes the panel.
    void ClickBack();
    bool IsBinding() const { return bindingRow >= 0; }

    // The action's keys in the settings or the game's; null for an unknown action.
    std::vector<std::string>* KeysOf(const std::string& action);
    static std::string ActionLabel(const std::string& action);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Changed(std::vector<std::string> keys);
    void Message(std::string text);
    int bindingRow = -1;
    int bindingSlot = 0;
};

}  // namespace bs
