#pragma once
#include <array>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace bs {

class Text;

// The ready/go countdown before play: nothing for 1.5 s, "Ready!" popping in for 2 s, "Go!!"
// for 2 s, then the controller starts play (5.5 s in all).
class ReadyGoS : public Behaviour {
public:
    std::array<Text*, 2> teks{};  // face and shadow, always the same text
    Node* rectCont = nullptr;     // the container that is scaled

    // The countdown routine (start it with StartRoutine).
    Routine PlayAnimReady();
    // Starts PlayAnimReady.
    void PlayAnim();
    void SetTeks(const std::string& val);

    static constexpr const char* readyText = "Ready!";
    static constexpr const char* goText = "Go!!";
    static constexpr double leadSeconds = 1.5;
    static constexpr double readySeconds = 2;
    static constexpr double goSeconds = 2;
    static constexpr float popFrom = 0.2f;
    static constexpr float popSeconds = 1.5f;

private:
    void PopWord(const char* word);
};

}  // namespace bs
