#pragma once
#include <string>

namespace bs {

// A scene loading in the background: progress runs 0..0.9 while its preload steps run, the
// engine switches to the scene at the end of the frame after the last step, then isDone.
struct SceneLoad {
    std::string sceneName;
    float progress = 0;
    bool isDone = false;
    size_t stepsDone = 0;
    size_t stepsTotal = 0;
};

}  // namespace bs
