/*
 * Measures how far a player's taps fall from a steady click and offers the opposite as an input
 * offset. Begin silences the menu music and starts the click track, ClickTap turns each press into
 * a time on that track, and Update watches for the end and calls Finish. Finish takes the median
 * of the taps and stores it in proposal, which ClickApply needs before it hands anything on. The
 * running flag marks a measurement in progress, and both ways out of one, Finish and ClickCancel,
 * must start the menu music again.
 */
#include "menu/CalibrationS.h"

#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "sound/SoundS.h"
#include "ui/UiKit.h"

namespace bs {

// Built on the first call and then shared by later ones. The extra 0.4 s keeps the track playing
// past the point where Update ends the measurement.
std::shared_ptr<const AudioClip> CalibrationS::ClickClip() {
    static const std::shared_ptr<const AudioClip> clip = [] {
        const int rate = AudioFormat::Rate;
        const int clicks = listenClicks + tapClicks;
        const auto frames = static_cast<size_t>((clicks * beatSeconds + 0.4) * rate);
        std::vector<float> stereo(frames * 2, 0.0f);
        for (int k = 0; k < clicks; ++k) {
            // A bright tick, accented on each bar's first beat, that starts exactly on the beat.
            const auto start = static_cast<size_t>(std::llround(k * beatSeconds * rate));
            const double pitch = k % 4 == 0 ? 1760.0 : 1320.0;
            // Each tick lasts 0.03 s, by when the decay has brought it to exp(-4.8), under 1% of
            // its start, so the cut is not heard as a click of its own.
            for (size_t i = 0; i < static_cast<size_t>(0.03 * rate) && start + i < frames; ++i) {
                const double t = static_cast<double>(i) / rate;
                const auto v =
                    static_cast<float>(0.6 * std::sin(2 * M_PI * pitch * t) * std::exp(-t * 160.0));
                stereo[2 * (start + i)] = v;
                stereo[2 * (start + i) + 1] = v;
            }
        }
        return AudioClip::FromFrames(std::move(stereo), "calibration click");
    }();
    return clip;
}

// Old tap listeners are cleared first, so a repeated Init does not count one press twice.
void CalibrationS::Init() {
    if (tapBtn) {
        tapBtn->RemoveAllListeners();
        tapBtn->AddListener([this](const PressEvent& press) { ClickTap(press); });
    }
    UiKit::OnClick(applyBtn, [this] { ClickApply(); });
    UiKit::OnClick(againBtn, [this] { Begin(); });
    UiKit::OnClick(cancelBtn, [this] { ClickCancel(); });
}

void CalibrationS::Begin() {
    taps = OffsetCalibration(beatSeconds, 0, listenClicks + tapClicks);
    proposal.reset();
    running = true;
    if (SoundS::Instance) SoundS::Instance->StopBgm(SoundS::bgmMenu);
    if (clickPlayer) {
        clickPlayer->SetClip(ClickClip());
        clickPlayer->SetVolume(1);
        clickPlayer->Play();
    }
    if (applyBtn) applyBtn->node->SetActive(false);
    if (againBtn) againBtn->node->SetActive(false);
    if (statusT) statusT->text = "Listen to four clicks, then tap along";
    if (resultT) resultT->text = "";
}

void CalibrationS::ClickTap(const PressEvent& press) {
    if (!running || !clickPlayer) return;
    // The tap's instant on the click's clock: its position now, less the time since the tap.
    double lag = 0;
    // With the track at 5.30 s and a press 0.02 s old, the tap counts at 5.28 s. A press time
    // ahead of the clock gives a lag of 0, not a negative one.
    if (const InputSystem* input = InputSystem::Of(GetEngine()))
        lag = std::max(0.0, input->ClockNow() - press.time);
    const double at = clickPlayer->Time() - lag;
    // The four clicks to listen to do not count.
    if (at < (listenClicks - 0.5) * beatSeconds) return;
    taps.AddTap(at);
}

void CalibrationS::Update() {
    if (!running || !clickPlayer) return;
    const double at = clickPlayer->Time();
    if (statusT) {
        // Clicks count from 0, so with four to listen to the text runs from 4 down to 1.
        const int beat = static_cast<int>(at / beatSeconds);
        statusT->text = beat < listenClicks ? fmt::format("Listen... {}", listenClicks - beat)
                                            : fmt::format("Tap along: {} of {}", taps.Taps(), tapClicks);
    }
    // Over once the last click has had its half beat.
    if (at >= (listenClicks + tapClicks - 0.5) * beatSeconds || !clickPlayer->IsPlaying()) Finish();
}

void CalibrationS::Finish() {
    running = false;
    if (clickPlayer) clickPlayer->Stop();
    if (SoundS::Instance) SoundS::Instance->PlayBgm(SoundS::bgmMenu);
    if (againBtn) againBtn->node->SetActive(true);
    const auto median = taps.MedianOffset();
    // On this path proposal stays empty and the apply button stays hidden, so a poor run cannot be
    // applied.
    if (!median || taps.Taps() < tapClicks / 2) {
        if (statusT) statusT->text = "Too few taps to tell";
        if (resultT) resultT->text = "Tap on every click, then try again";
        return;
    }
    proposal = *median * 1000.0;
    // A median of 23.4 ms becomes 23 ms late and is shown as offset -23; ClickApply rounds the
    // same way, so it passes on the number shown.
    const int lateness = static_cast<int>(std::lround(*proposal));
    Log::Info("calibration: {} taps, median {:.1f} ms", taps.Taps(), *proposal);
    if (statusT) statusT->text = fmt::format("{} taps", taps.Taps());
    if (resultT)
        resultT->text = lateness == 0
                            ? std::string("Right on the beat: input offset 0 ms")
                            : fmt::format("You tap {} ms {}: input offset {:+d} ms", std::abs(lateness),
                                          lateness > 0 ? "late" : "early", -lateness);
    if (applyBtn) applyBtn->node->SetActive(true);
}

void CalibrationS::ClickApply() {
    if (!proposal) return;
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    // Taps late by the device's latency are moved back by as much.
    if (onApply) onApply(-static_cast<int>(std::lround(*proposal)));
    if (onClose) onClose();
}

void CalibrationS::ClickCancel() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    // After Finish the flag is down and the music already plays, so only an unfinished run is
    // stopped here.
    if (running) {
        running = false;
        if (clickPlayer) clickPlayer->Stop();
        if (SoundS::Instance) SoundS::Instance->PlayBgm(SoundS::bgmMenu);
    }
    if (onClose) onClose();
}

}  // namespace bs
