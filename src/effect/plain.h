// The effect written out plainly, step by step: the program's own reference,
// which every fast level must match to the bit (the tests hold them to it),
// and a level of its own that a person can watch run (LAAVA_SIMD=plain).
#pragma once

#include "effect/effect.h"

// The draw behind a launch: the program's rnd, or another of the same range
// (the benchmark's baseline draws from the C library's rand()).
using draw_fn = double (*)(int a, int b);

// alusta with one call of cos and sin per launch.
void plain_alusta(particle &p, draw_fn draw = rnd);

// particle_pass with one fill call per square.
void plain_pass(SDL_Surface *screen, particle *particles, bool bounce, draw_fn draw = rnd);

// Whether particle_pass runs the plain pass (the fast machinery stays idle).
bool plain_pass_in_use();
void use_plain_pass(bool plain);
