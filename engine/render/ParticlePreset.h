#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace bs {

// The parameters of a particle effect, as data; the game writes its looks with these
// (a column of gold sparks, a ring of magenta and cyan). Units are world units and seconds on
// the stage; for an effect on an interface node, canvas pixels with y up.
struct ParticlePreset {
    enum class Shape {
        Point,
        Box,   // uniformly inside boxSize (centred)
        Ring,  // on a circle of radius in the x-y plane, squeezed by ringScale
        Disc,  // uniformly inside that circle
    };
    struct Burst {
        float time = 0;  // seconds into each cycle
        int count = 10;
    };

    // Emission.
    float duration = 1;  // one cycle
    bool looping = true;
    float rate = 20;  // particles per second while emitting
    std::vector<Burst> bursts;
    int maxParticles = 100;  // the pool; emission beyond it is dropped
    bool playOnAwake = false;

    // Where particles start, around the effect node.
    Shape shape = Shape::Point;
    Vec3 boxSize{0, 0, 0};
    float radius = 0;
    Vec2 ringScale{1, 1};

    // How they move. The start velocity is direction (turned by a random angle of up to
    // +-spreadDegrees in the x-y plane) times a speed in [speedMin, speedMax), plus
    // radialSpeed away from the shape's centre and tangentialSpeed around it (counter-clockwise).
    Vec3 direction{0, 1, 0};
    float spreadDegrees = 0;
    float speedMin = 1, speedMax = 1;
    float radialSpeedMin = 0, radialSpeedMax = 0;
    float tangentialSpeed = 0;
    Vec3 gravity{0, 0, 0};  // acceleration
    float drag = 0;         // fraction of the velocity lost per second

    // How they look over their life t = age / lifetime: size Lerp(1, endSizeScale, t) times the
    // start size, colour Lerp(start, start * endTint, t) per channel. The start colour is one of
    // colors, picked at random.
    float lifetimeMin = 1, lifetimeMax = 1;
    float sizeMin = 0.1f, sizeMax = 0.1f;  // diameter
    float endSizeScale = 1;
    std::vector<Color> colors{Color{1, 1, 1, 1}};
    Color endTint{1, 1, 1, 0};
    bool additive = true;  // soft glow sprites added onto what is below

    // Live particles stay where they were emitted when the node moves (true), or move with it.
    bool worldSpace = true;
};

}  // namespace bs
