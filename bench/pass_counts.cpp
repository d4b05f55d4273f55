// The particle pass under valgrind's callgrind, with only the pass collected:
// the pool filled and run into its steady state uninstrumented, one pass
// instrumented but not collected (the simulated caches warm up), then the
// passes counted. Run by tools/pass-counts.sh, which names the caches.
// Usage: laavasuihku_pass_counts LEVEL PARTICLES [COUNTED-PASSES [band|straight]]
#include "effect/effect.h"
#include "fast/pass.h"
#include "fast/simd.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s LEVEL PARTICLES [COUNTED-PASSES [band|straight]]\n", argv[0]);
        return 2;
    }
    const char *level = argv[1];
    const int count = atoi(argv[2]), counted = argc > 3 ? atoi(argv[3]) : 2;
    if (!use_simd_level_named(level) || count < min_particles || count > max_particles || counted < 1) {
        fprintf(stderr, "no level %s, or a count out of range\n", level);
        return 2;
    }
    if (strcmp(simd_level_name(simd_level_in_use()), level) != 0 && strcmp(level, "baseline") != 0) {
        fprintf(stderr, "level %s is wider than this processor (under valgrind: no AVX-512)\n", level);
        return 3;
    }
    if (argc > 4)
        use_marks_by_band(strcmp(argv[4], "band") == 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    SDL_Surface *screen = SDL_SetVideoMode(screen_w, screen_h, 32, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!screen)
        return 1;
    std::vector<particle> pool(pool_size);
    n = count;
    seed_rnd(1);
    for (int i = 0; i < count; ++i)
        alusta(pool[i]);
    constexpr int into_steady_state = 100;
    SDL_Rect sky = {0, 0, screen_w, sky_h};
    for (int pass = 0; pass < into_steady_state; ++pass) {
        SDL_FillRect(screen, &sky, 0);
        particle_pass(screen, pool.data(), false);
    }
    CALLGRIND_START_INSTRUMENTATION;
    for (int pass = 0; pass <= counted; ++pass) {
        SDL_FillRect(screen, &sky, 0);
        if (pass > 0)
            CALLGRIND_TOGGLE_COLLECT;
        particle_pass(screen, pool.data(), false);
        if (pass > 0)
            CALLGRIND_TOGGLE_COLLECT;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    printf("%s %d %d, marks %s\n", simd_level_name(simd_level_in_use()), count, counted, marks_way_name());
    SDL_Quit();
    return 0;
}
