#include <emscripten.h>

#include "engine/app/PageStamps.h"

namespace bs {

void PageStamps::Read(double nowSeconds) {
    // The page keeps its notes as (kind, timeStamp, listener's instant) in milliseconds of
    // performance.now(); they come over as ages, so the counter's own origin does not matter.
    constexpr int most = 64;
    double values[3 * most];
    const int count = EM_ASM_INT(
        {
            const notes = self.beatstageStamps;
            if (!notes) return 0;
            const now = performance.now();
            const n = Math.min(notes.length / 3, $1);
            const at = $0 >> 3;
            for (let i = 0; i < n; ++i) {
                HEAPF64[at + 3 * i] = notes[3 * i];
                HEAPF64[at + 3 * i + 1] = (now - notes[3 * i + 1]) / 1000;
                HEAPF64[at + 3 * i + 2] = (now - notes[3 * i + 2]) / 1000;
            }
            notes.splice(0, 3 * n);
            return n;
        },
        values, most);
    for (int i = 0; i < count; ++i)
        Add(static_cast<Kind>(static_cast<int>(values[3 * i])), nowSeconds - values[3 * i + 1],
            nowSeconds - values[3 * i + 2]);
}

}  // namespace bs
