// The particle pass's time in the page's build, under node: a plain loop
// over the frames, as Google Benchmark does not build for WebAssembly here.
// Usage: node laavasuihku_web_bench.js [FRAMES [PARTICLES [band|straight]]]
#include "effect/effect.h"
#include "web/memory_surface.h"
#include "fast/pass.h"
#include "program/platform.h"
#include "fast/simd.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char *argv[])
{
    const int frames = argc > 1 ? atoi(argv[1]) : 200;
    const int only = argc > 2 ? atoi(argv[2]) : 0;  // one count alone, for a profile (0: every count)
    if (argc > 3)
        use_marks_by_band(strcmp(argv[3], "band") == 0);
    SDL_Surface *screen = memory_surface(screen_w, screen_h);
    std::vector<particle> pool(pool_size);
    printf("level %s, marks %s\n", simd_level_name(simd_level_in_use()), marks_way_name());
    for (int count : {1000, 20000, 100000, 999000}) {
        if (only && count != only)
            continue;
        n = count;
        seed_rnd(1);
        for (int i = 0; i < count; ++i)
            alusta(pool[size_t(i)]);
        double spent = 0;
        for (int frame = -100; frame < frames; ++frame) {  // the first hundred into the steady state
            draw_background(screen, nullptr);
            const double start = emscripten_get_now();
            particle_pass(screen, pool.data(), false);
            if (frame >= 0)
                spent += emscripten_get_now() - start;
        }
        printf("%7d particles: %8.3f ms a pass\n", count, spent / frames);
    }
    return 0;
}
