#include "match/ScoreS.h"

#include <fmt/format.h>

#include "engine/anim/Tween.h"
#include "engine/core/Node.h"
#include "engine/ui/Text.h"

namespace bs {

std::string ScoreS::FormatScore(int val) {
    if (val < 0) return fmt::format("-{:06d}", -static_cast<int64_t>(val));
    return fmt::format("{:06d}", val);
}

void ScoreS::UpdateScore(int val) {
    TweenValue(
        node, [this] { return static_cast<int>(scoreTemp); }, [this](int v) { scoreTemp = v; }, val,
        countSeconds)
        .OnUpdate([this] { OnDisplayCoin(); });
    // A pulse that starts while another still runs would otherwise take the swollen scale as its
    // rest and leave the score big; starting from 1 makes every pulse come home to 1.
    if (rect)
        TweenScale(rect, pulseScale, pulseSeconds)
            .From(Vec3::One())
            .SetEase(Ease::InOutBack)
            .SetLoops(2, LoopType::Yoyo);
}

void ScoreS::OnDisplayCoin() {
    const std::string shown = FormatScore(scoreTemp);
    for (Text* t : scoreT)
        if (t) t->text = shown;
}

}  // namespace bs
