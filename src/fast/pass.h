// What the fast particle pass lets its callers choose: how the squares'
// marks reach the corner map, and how the pool is fetched ahead. Both
// are chosen at start for the processor; the tests and the benchmark try
// each. (particle_pass itself is declared with the effect.)
#pragma once

#include "effect/effect.h"

// Whether the marks go by band (pass_internal.h), as chosen for this processor's
// caches; where it does not tell them, by the faster way in the first passes,
// tried again once the count has doubled or halved since.
bool marks_by_band();
bool marks_decided();
// Marks by band, or straight into the map (the tests and the benchmark run both).
void use_marks_by_band(bool by_band);
// The next passes that mark try each way in turn, then keep the faster.
void try_marks_both_ways();
constexpr int trial_passes = 8;  // alternately straight and by band
// "by band", "straight", or before the trial has ended "tried both ways first".
const char *marks_way_name();

// Puts the way of marking back as it was, trial and all, when it goes (the
// tests and the benchmark set it).
struct kept_marking {
    bool by_band = marks_by_band(), decided = marks_decided();
    ~kept_marking() { decided ? use_marks_by_band(by_band) : try_marks_both_ways(); }
};

// How the step asks for the pool's records before it reaches them, as chosen
// for this processor: on Intel's a few hundred records ahead into every
// cache, elsewhere a block ahead and past the caches the map and frame use.
enum class pool_prefetch : uint8_t { none, block_ahead, near };
pool_prefetch prefetch_pool();
void use_prefetch_pool(pool_prefetch how);
const char *prefetch_name(pool_prefetch how);
