// Laavasuihku: a fountain of glowing particles over a picture. The desktop
// program's frame loop, around the start-up both platforms share.
#include "effect/plain.h"
#include "fast/simd.h"
#include "program/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    (void)argc, (void)argv;

    // A narrower vector level than the processor's widest, or the plain
    // pass, to compare them.
    const char *level = getenv("LAAVA_SIMD");
    if (level && strcmp(level, "plain") == 0)
        use_plain_pass(true);
    else if (!use_simd_level_named(level))
        fprintf(stderr, "LAAVA_SIMD: no level named %s; using %s\n", level, simd_level_name(simd_level_in_use()));

    program p;
    if (!start_program(p))
        return 0;
    while (!p.quit)
        step_program(p);
    stop_program(p);
    return 0;
}
