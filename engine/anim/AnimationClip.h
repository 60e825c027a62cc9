#pragma once
#include <string>
#include <vector>

namespace bs {

class Node;

// Keyframed values over time for the nodes under an animator, as data. A track names a node by
// its path below the animator's node ("" for that node itself, "Body/ArmL") and one property.
class AnimationClip {
public:
    enum class Property {
        PositionX,
        PositionY,
        PositionZ,
        RotationZ,  // degrees
        ScaleX,
        ScaleY,
        Scale,  // Scale sets x and y together (reads x)
        AnchoredX,
        AnchoredY,     // interface anchoredPosition
        GraphicAlpha,  // colour alpha of the node's first Graphic
        GroupAlpha,    // alpha of the node's CanvasGroup
    };
    enum class Interpolation {
        Step,  // holds each key's value until the next key
        Linear,
        Smooth,  // cubic Hermite through every key, tangents from the neighbours, flat at the ends
    };
    struct Key {
        float time = 0;
        float value = 0;
    };
    struct Track {
        std::string path;
        Property property = Property::PositionX;
        Interpolation interpolation = Interpolation::Linear;
        std::vector<Key> keys;  // in time order
        // The value at a time; before the first key the first value, after the last the last.
        float Sample(float time) const;
    };
    // A named event; the animator calls its listeners of that name when playback passes it.
    struct Event {
        float time = 0;
        std::string name;
    };

    std::string name;
    float length = 1;  // seconds
    bool loop = true;
    std::vector<Track> tracks;
    std::vector<Event> events;

    AnimationClip() = default;
    AnimationClip(std::string clipName, float seconds, bool looping)
        : name(std::move(clipName)), length(seconds), loop(looping) {}

    Track& AddTrack(std::string path, Property property, std::vector<Key> keys,
                    Interpolation interpolation = Interpolation::Linear);
    void AddEvent(float time, std::string eventName) { events.push_back({time, std::move(eventName)}); }

    // Reading and writing an animated property; false / nothing when the node lacks it.
    static bool Read(const Node& node, Property property, float& value);
    static void Write(Node& node, Property property, float value);
};

}  // namespace bs
