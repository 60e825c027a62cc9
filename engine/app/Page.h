#pragma once
#include <string>
#include <string_view>
#include <vector>

struct SDL_Renderer;

namespace bs {
class InputSystem;
}

namespace bs {

// What the web page around the game does for it. In a browser the canvas is the window: the page
// sizes it, owns the phone's keyboard and knows the audio output's latency. On the desktop there
// is no page, and each of these does nothing (or knows nothing).
class Page {
public:
    // Denser screens draw no sharper to the eye, only slower.
    static constexpr double maxPixelRatio = 3;

    // The drawing buffer of a canvas cssWidth x cssHeight on the page at the device's pixel
    // ratio (at most maxPixelRatio): whole pixels, at least one each way.
    static void DrawingSize(double cssWidth, double cssHeight, double pixelRatio, int& width, int& height);
    // The canvas's drawing buffer follows its size on the page (a resize, a rotation, fullscreen,
    // which SDL does not follow when the page asked for it), and the renderer draws on all of it.
    static void FollowSize(SDL_Renderer* renderer);

    // The keys (SDL's names) that toggle fullscreen. A browser enters fullscreen only inside the
    // key's own event, so the page toggles it there (TogglesFullscreen), not the frame after.
    static void SetFullscreenKeys(const std::vector<std::string>& keyNames);
    static bool TogglesFullscreen();

    // Whether typing brings a keyboard up on the screen, over the game (a phone's, a tablet's):
    // a dialog being typed in then moves out of its way.
    static bool ScreenKeyboard();
    // A text field holds the keyboard focus (or no longer does): the page's hidden text box
    // takes the focus so a phone shows its keyboard, and lets it go.
    static void WantKeyboard(bool on);
    // What was typed into that box since the last call, in order: its input events' and
    // compositions' text, a Backspace as '\b', an Enter as '\r'.
    static std::string Typed();
    // Hands typing in that form to the input system: the text as text, the two keys as keys.
    static void Deliver(std::string_view typed, InputSystem& input, double timestamp);

    // The seconds from the audio the game hands over to the sound coming out (the AudioContext's
    // base and output latency); negative while unknown (not yet playing, or no page).
    static double AudioOutputLatency();
};

}  // namespace bs
