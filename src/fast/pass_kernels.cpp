// The particle pass's kernels (pass-inl.h), built by Highway for each target
// a level runs on, and the maps they share.
#include "fast/highway_targets.h"
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "fast/pass_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "fast/pass-inl.h"

#if HWY_ONCE
#include "fast/highway_dispatch.h"

// The maps the pass paints from, and the marks on their way to them.
uint32_t corner_map[map_w * map_h + 1];
uint8_t square_map[screen_h][screen_w];
band_buffers by_band;

pass_kernels pass_kernels_at(simd_level level)
{
    return LAAVA_KERNELS_AT(level, kernels);
}
#endif
