#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "menu/OffsetCalibration.h"

namespace bs {

class AudioSource;
class Button;
struct PressEvent;
class Text;

// The input offset's calibration: a steady click at 160 BPM, four to listen to and sixteen to
// tap along to (the beat key or the tap pad), each tap timed on the click's own clock exactly as
// the match times a beat press. When the clicks are over, the median of the taps' offsets is
// proposed; confirm applies it as the input offset that cancels it (taps 30 ms late: -30 ms).
//
// Layout: the behaviour's node is the calibration card, shown and hidden by the settings panel.
class CalibrationS : public Behaviour {
public:
    static constexpr double beatSeconds = 60.0 / 160.0;
    static constexpr int listenClicks = 4;
    static constexpr int tapClicks = 16;

    AudioSource* clickPlayer = nullptr;  // plays the click; its position is the click's clock
    Button* tapBtn = nullptr;            // the pad (keyAction "beat", so the beat key taps too)
    Button* applyBtn = nullptr;
    Button* againBtn = nullptr;
    Button* cancelBtn = nullptr;
    Text* statusT = nullptr;
    Text* resultT = nullptr;
    // Called with the input offset to apply, in milliseconds, on confirm.
    std::function<void(int offsetMs)> onApply;
    std::function<void()> onClose;

    void Init();
    // Starts the clicks and forgets earlier taps.
    void Begin();
    // A tap on the pad (or the beat key), counted at the press's own instant.
    void ClickTap(const PressEvent& press);
    void ClickApply();
    void ClickCancel();
    bool IsRunning() const { return running; }
    // The taps' median offset in milliseconds (positive: late), once the clicks are over.
    std::optional<double> ProposedLatenessMs() const { return proposal; }
    const OffsetCalibration& Taps() const { return taps; }

    // The click track: listenClicks + tapClicks short ticks, one a beat from 0.
    static std::shared_ptr<const AudioClip> ClickClip();

protected:
    void Update() override;

private:
    void Finish();
    OffsetCalibration taps{beatSeconds, 0, listenClicks + tapClicks};
    std::optional<double> proposal;
    bool running = false;
};

}  // namespace bs
