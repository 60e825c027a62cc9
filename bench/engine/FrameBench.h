#pragma once

// The engine's cost per frame with 1,000 nodes, 500 running tweens and 100 waiting routines,
// and the heap allocations of a steady frame of that scene.
void RunFrameBench(int frames);
