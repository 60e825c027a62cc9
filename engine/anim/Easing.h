#pragma once
#include <cstdint>
#include <string_view>

namespace bs {

// The standard (Penner) easing curves. Every curve maps 0 to exactly 0 and 1 to exactly 1,
// so a tween's end points never drift; Back and Elastic overshoot in between.
// clang-format off
enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

class Easing {
public:
    // Eased progress for t in [0, 1]; t outside is clamped.
    static float Evaluate(Ease ease, float t);
    // "OutBack" and so on, as the curves are named in the scenes.
    static std::string_view Name(Ease ease);
    static bool Parse(std::string_view name, Ease& ease);
    static constexpr int Count = static_cast<int>(Ease::InOutBounce) + 1;
};

}  // namespace bs
