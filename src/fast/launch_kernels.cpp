// Launching's kernels (launch-inl.h), built by Highway for each target a
// level runs on.
#include "fast/highway_targets.h"
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "fast/launch_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "fast/launch-inl.h"

#if HWY_ONCE
#include "fast/highway_dispatch.h"

launch_kernels launch_kernels_at(simd_level level)
{
    return LAAVA_KERNELS_AT(level, kernels);
}
#endif
