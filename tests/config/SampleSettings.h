#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/SettingsTable.h"

namespace bs::config::test {

// A struct with a field of every kind a setting can be, one of them in a member struct, and a
// table over it as a program declares its own.
struct Sample {
    bool fullscreen = false;
    int width = 1280;
    int64_t maxBytes = 65536;
    float volume = 1.0f;
    double at = 0;
    std::string level = "info";
    std::optional<int64_t> seed;
    std::vector<std::string> beat{"Space"};
    struct Store {
        std::string kind = "sqlite";
    } store;
};

inline const Table<Sample>& SampleTable() {
    using S = Sample;
    static const Table<Sample> table({
        {"window.fullscreen", "--fullscreen", "Start in fullscreen", &S::fullscreen},
        {"window.width", "--width", "Window width in pixels", &S::width, Range{1, 16384}},
        {"limits.max_bytes", "", "largest body accepted", &S::maxBytes, AtLeast(1024)},
        {"audio.volume", "--volume", "Volume, 0 to 1", &S::volume, Range{0, 1}},
        {"screenshot.at", "--at", "Seconds of the screenshot", &S::at, Range{0, 1e6}},
        {"level", "--level", "Log level", &S::level},
        {"run.seed", "--seed", "Seed of the random source", &S::seed},
        {"keys.beat", "--key-beat", "Keys of the beat button", &S::beat},
        {"storage.kind", "", "sqlite or postgres", [](S& s) -> auto& { return s.store.kind;
}
}  // namespace bs::config::test
,
});
return table;
}

}  // namespace bs::config::test
