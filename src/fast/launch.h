// The launches of the particles the pass lists, a vector at a time (rnd and
// alusta are declared with the effect).
#pragma once

#include "effect/effect.h"

#include <cstdint>

// alusta for the listed slots, in order.
void launch_listed(particle *particles, const int32_t *slots, int count);
