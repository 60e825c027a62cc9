#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace bs {

// One track of the track catalog.
class DataTrack {
public:
    std::string _Title;
    std::string _Singer;
    std::string _Time;        // shown as written ("2:05"), never computed with
    std::string _Difficulty;  // "Easy", "Normal", or any other word for hard
    int32_t _Score = 0;       // the player's best score

    DataTrack(std::string title, std::string singer, std::string time, std::string difficulty, int32_t score)
        : _Title(std::move(title)),
          _Singer(std::move(singer)),
          _Time(std::move(time)),
          _Difficulty(std::move(difficulty)),
          _Score(score) {}
};

}  // namespace bs
