// What the fast particle pass lets its callers choose: how the squares'
// marks reach the corner map, and whether the pool is fetched ahead. Both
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

// Whether the step asks for the pool's records a block ahead, as chosen for
// this processor: not on Intel's, whose own prefetchers do better alone.
bool prefetch_pool();
void use_prefetch_pool(bool prefetch);
