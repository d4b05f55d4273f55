// The vector kernels of the particle pass, its step and its painting, written
// once on Highway's portable vectors: as many particles at a time as the
// target has float lanes (4 on SSE4, NEON and WebAssembly, 8 on AVX2, 16 on
// AVX-512), one at a time on the scalar target. (Highway's convention for a
// header of per-target code: included once for each target, toggled by
// HWY_TARGET_TOGGLE.)
#if defined(LAAVA_PASS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LAAVA_PASS_INL_H_
#undef LAAVA_PASS_INL_H_
#else
#define LAAVA_PASS_INL_H_
#endif

#include <hwy/highway.h>

#include "fast/lanes-inl.h"
#include "fast/pass_internal.h"
#include "program/bytes.h"

#include <array>

#define ONE_LANE (HWY_TARGET == HWY_SCALAR)

HWY_BEFORE_NAMESPACE();
namespace laava {
namespace HWY_NAMESPACE {

// Asks early for the lines of `count` records lying ahead of those at p: a
// block ahead or near_ahead records, as the processor wants them. The
// addresses are made as numbers: a block ahead of the last lies past the
// pool, where no pointer may point, though a prefetch there is harmless.
HWY_INLINE void fetch_ahead(pool_prefetch how, const particle *p, size_t count)
{
    const size_t bytes = count * sizeof(particle);
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    if (how == pool_prefetch::block_ahead)
        for (size_t line = 0; line < bytes; line += 64)
            __builtin_prefetch(reinterpret_cast<const void *>(at + block * sizeof(particle) + line), 1, 0);
    else if (how == pool_prefetch::near)
        for (size_t line = 0; line < bytes; line += 64)
            __builtin_prefetch(reinterpret_cast<const void *>(at + near_ahead * sizeof(particle) + line), 0, 3);
}

#if ONE_LANE
// One lane: the particles one at a time.

// Appends a square with any pixel on the screen to the bands of the rows it covers.
static void append_square(int x, int y, int age)
{
    if (!on_screen(x, y))
        return;
    const band_mark m = square_entry(x, y, age);
    const int top = std::max(y, 0) >> square_band_shift,
              bottom = std::min(y + dot_size - 1, screen_h - 1) >> square_band_shift;
    place_mark<marking::by_band>(uint32_t(top), m);
    if (bottom != top)
        place_mark<marking::by_band>(uint32_t(bottom), m);
}

// step_one with the position summed in float, as the vector kernels do: the
// float sum of two floats is their double sum rounded, and it tests against
// an edge as the double sum does unless it lands on the edge itself, where
// step_one decides. The squares are marked in the square map, which is
// painted whole, so no bounds are kept, and their places are kept only to
// draw them one by one.
template <bool bounce, marking way>
static void step_block_body(particle *p, int first, int count, double pull_div, block_work &w)
{
    int listed = 0;
    for (int j = 0; j < count; ++j) {
        // The pool streams from memory: ask for its records early.
        if (j % 8 == 0)
            fetch_ahead(w.prefetch, p + j, 8);
        particle &q = p[j];
        const float x = q.x, y = q.y, koko = q.koko;
        float vx = q.vx, vy = q.vy;
        const int age = q.age;
        const int draw_x = int(x), draw_y = int(y);
        if (way == marking::none) {
            w.x[j] = draw_x;
            w.y[j] = draw_y;
            w.age[j] = age;
        } else if (age >= 1) {
            if (way == marking::by_band)
                append_square(draw_x, draw_y, age);
            else if (__builtin_expect(on_area(draw_x, draw_y), 1))
                mark_square(draw_x, draw_y, age);
            else
                mark_clipped_square(draw_x, draw_y, age);
        }
        bool on_edge = x + vx == area_w || y + vy == area_h;
        if (bounce) {
            vx = (x + vx < 0 || x + vx >= area_w) ? -vx : vx;
            vy = (y + vy < 0 || y + vy >= area_h) ? -vy : vy;
            on_edge |= x + vx == area_w || y + vy == area_h;
        }
        if (__builtin_expect(on_edge, 0)) {
            step_one<bounce, marking::none>(q, first, pull_div, w, j, listed);
            continue;
        }
        const float nx = x + vx, ny = y + vy;
        const int new_age = int(age + double(koko));
        q.x = nx;
        q.y = ny;
        q.vx = vx;
        q.vy = float(vy + koko / pull_div);  // pull grows with koko, in double
        q.age = new_age;
        w.relaunch[listed] = first + j;
        listed += (new_age > age_limit) | (nx >= area_w) | (ny >= area_h) | (nx < 0) | (ny < 0);
    }
    w.listed = listed;
}

#else
// The position's sums are made in float: the float sum of two floats is
// their sum in double rounded, so the float sum tests against an edge as the
// double sum does, except where it lands on the edge itself.
HWY_INLINE hn::Mask<DF> outside(VF pos, float edge)
{
    const DF df;
    return hn::Or(hn::Ge(pos, hn::Set(df, edge)), hn::Lt(pos, hn::Zero(df)));
}

HWY_INLINE hn::Mask<DF> on_edge(VF pos, float edge)
{
    return hn::Eq(pos, hn::Set(DF(), edge));
}

// The age's sum is made in ints, but on AVX-512, where the double sum was as
// fast (docs/performance.md). For an age and a koko not negative,
// int(age + double(koko)) is age + int(koko) wherever either of the two is
// within the palette: there the double sum is exact, or for a koko below
// 1/32 stays below the next integer. Past the palette the particle is
// launched again, its age not kept (and past int's range neither sum has a
// value). A negative age or koko (never in a record the program makes) only
// the double sum tells.
constexpr bool age_in_ints = HWY_TARGET != HWY_AVX3;

HWY_INLINE MI age_not_in_ints(VI age, VF koko)
{
    return hn::Lt(hn::Or(age, hn::BitCast(DI(), koko)), hn::Zero(DI()));  // either's sign bit
}

// For each set of eight lanes (bit k for lane k), the lanes in order, packed
// to the front, a byte each.
alignas(8) static constexpr std::array<std::array<uint8_t, 8>, 256> packed_lanes = [] {
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned lane = 0, at = 0; lane < 8; ++lane)
            if (bits >> lane & 1)
                t[bits][at++] = uint8_t(lane);
    return t;
}();

// The lanes of a mask as bits, lane k in bit k, and no bit past them.
// WebAssembly and x86 have one instruction for it, where Highway's
// StoreMaskBits ANDs and ORs the lanes together on WebAssembly and, on x86,
// goes through a byte of memory that the compiler masks again.
HWY_INLINE uint32_t mask_bits(MI which)
{
#if HWY_TARGET == HWY_WASM
    return uint32_t(wasm_i32x4_bitmask(hn::VecFromMask(DI(), which).raw));
#elif HWY_TARGET == HWY_SSE4
    return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(hn::VecFromMask(DI(), which).raw)));
#elif HWY_TARGET == HWY_AVX2
    return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(hn::VecFromMask(DI(), which).raw)));
#else
    alignas(8) uint8_t bits[8] = {};
    hn::StoreMaskBits(DI(), which, bits);
    return le32(bits);
#endif
}

// Appends the slots of the lanes in the mask to the list, in order; the list
// has room for a whole vector past its end. AVX-512 packs them in a register
// (faster than the table there: docs/performance.md); elsewhere eight lanes at a time
// (four on 128-bit targets) from the table, as the lanes' slots follow each
// other. (Highway's Compress there would copy its kilobyte of a table onto
// the stack on every call with GCC.)
HWY_INLINE void list_lanes(MI which, VI slots, int32_t *list, int &listed)
{
#if HWY_TARGET == HWY_AVX3
    const DI di;
    hn::StoreU(hn::Compress(slots, which), di, list + listed);
    listed += int(hn::CountTrue(di, which));
#else
    constexpr size_t lanes = hn::MaxLanes(DI()), at_once = lanes < 8 ? lanes : 8;
    const hn::CappedTag<int32_t, at_once> d8;
    const hn::Rebind<uint8_t, decltype(d8)> d8_bytes;
    const uint32_t bits = mask_bits(which);
    const int32_t first = hn::GetLane(slots);
    for (size_t k = 0; k < lanes; k += at_once) {
        const unsigned set = lanes == at_once ? bits : bits >> k & ((1u << at_once) - 1);
        const auto at = hn::PromoteTo(d8, hn::LoadU(d8_bytes, packed_lanes[set].data()));
        hn::StoreU(hn::Add(at, hn::Set(d8, first + int32_t(k))), d8, list + listed);
        listed += __builtin_popcount(set);
    }
#endif
}

// What the step carries from group to group over a block.
struct lanes_state {
    VI slot;                    // each lane's slot
    VI lo_x, lo_y, hi_x, hi_y;  // the corners' bounds, where the step marks them (by band, x's only)
    VI low, high;               // by band on four lanes, the group before's cells and marks in pairs
};

// By band on four lanes the group before's cells and marks stay in
// registers, and each lane's pair is stored from there as one word.
constexpr bool pairs_kept = hn::MaxLanes(DI()) == 4;

// Stores the upper of two 64-bit lanes: one store where the target has it.
HWY_INLINE void store_upper(hn::Vec<DQ> v, uint64_t *to)
{
#if HWY_TARGET == HWY_SSE4
    _mm_storeh_pd(reinterpret_cast<double *>(to), _mm_castsi128_pd(v.raw));
#elif HWY_TARGET == HWY_WASM
    wasm_v128_store64_lane(to, v.raw, 1);
#else
    hn::StoreU(hn::UpperHalf(hn::Half<DQ>(), v), hn::Half<DQ>(), to);
#endif
}

HWY_INLINE uint64_t *append_to(uint32_t band)
{
    static_assert(sizeof(band_mark) == sizeof(uint64_t));
    return reinterpret_cast<uint64_t *>(next_in(band));
}

// Appends the group before's marks, in lane order, from its pairs kept.
HWY_INLINE void append_kept(const block_work &w, const lanes_state &s)
{
    const hn::Half<DQ> one;
    const auto low = hn::BitCast(DQ(), s.low), high = hn::BitCast(DQ(), s.high);
    hn::StoreU(hn::LowerHalf(one, low), one, append_to(w.bands[0]));
    store_upper(low, append_to(w.bands[1]));
    hn::StoreU(hn::LowerHalf(one, high), one, append_to(w.bands[2]));
    store_upper(high, append_to(w.bands[3]));
}

// Makes a group's marks, in lane order so that the higher slot wins a
// shared cell. The marks and cells are paired a block at a time: the first
// two lanes of each block in the first half, the other two in the second;
// by band on four lanes they are the pairs kept.
template <marking way>
HWY_INLINE void place_marks(const block_work &w, const lanes_state &s)
{
    if constexpr (way == marking::by_band && pairs_kept)
        return append_kept(w, s);
    const size_t lanes = hn::Lanes(DI());
    for (size_t i = 0; i < lanes; ++i) {
        const size_t pair = i / 4 * 2 + i % 2 + (i % 4 < 2 ? 0 : lanes / 2);
        place_mark<way>(w.bands[i], w.pairs[pair]);
    }
}

// step_one for each of `count` particles, returning the list's new length;
// kept out of the group's step, whose registers it would otherwise take (on
// WebAssembly most of all), and given the length rather than a reference to
// it, which would keep it in memory there.
template <bool bounce>
HWY_NOINLINE int one_by_one(particle *p, size_t count, int first, double pull_div, block_work &w, int j, int listed)
{
    for (size_t i = 0; i < count; ++i)
        step_one<bounce, marking::none>(p[i], first, pull_div, w, j + int(i), listed);
    return listed;
}

// step_one for Lanes(DF) particles.
template <bool bounce, marking way, pool_prefetch how>
HWY_INLINE void step_group(particle *p, int first, double pull_div, block_work &w, int j, lanes_state &s, int &listed)
{
    const DF df;
    const DI di;
    const size_t lanes = hn::Lanes(df);
    fetch_ahead(how, p, lanes);  // the pool streams from memory
    fields r = load_records(p);

    const VI draw_x = truncated(r.x), draw_y = truncated(r.y);
    if (way == marking::none) {
        hn::StoreU(draw_x, di, w.x + j);
        hn::StoreU(draw_y, di, w.y + j);
        hn::StoreU(r.age, di, w.age + j);
    } else {
        s.lo_x = hn::Min(s.lo_x, draw_x), s.hi_x = hn::Max(s.hi_x, draw_x);
        if (way == marking::straight)  // by band, the bands that hold marks bound the rows
            s.lo_y = hn::Min(s.lo_y, draw_y), s.hi_y = hn::Max(s.hi_y, draw_y);
        // Squares hanging off the screen mark their corners in the margins.
        const VI margin = hn::Set(di, dot_size - 1);
        const MI off_screen =
            hn::Or(hn::Lt(hn::Or(draw_x + margin, draw_y + margin), hn::Zero(di)),
                   hn::Or(hn::Gt(draw_x, hn::Set(di, screen_w - 1)), hn::Gt(draw_y, hn::Set(di, screen_h - 1))));
        const MI marked = hn::AndNot(off_screen, hn::Gt(r.age, hn::Zero(di)));
        const VI y = draw_y + hn::Set(di, map_top);
        const VI cell =
            hn::ShiftLeft<map_w_shifts[0]>(y) + hn::ShiftLeft<map_w_shifts[1]>(y) + draw_x + hn::Set(di, map_left);
        const VI marks = hn::Or(hn::ShiftLeft<8>(s.slot), r.age);
        // Straight, a lane with no square marks the spare cell; by band it appends to no_band.
        const VI to = way == marking::straight ? hn::IfThenElse(marked, cell, hn::Set(di, int32_t(spare_cell))) : cell;
        // The group before's marks made during this group's step: read back
        // lane by lane at once, their stores would stall the loads, and made
        // straight, their stores that miss overlap the arithmetic.
        place_marks<way>(w, s);
        if (way == marking::by_band && pairs_kept) {
            s.low = hn::InterleaveLower(di, to, marks), s.high = hn::InterleaveUpper(di, to, marks);
        } else {
            int32_t *const pairs = reinterpret_cast<int32_t *>(&w.pairs[0].cell);
            static_assert(sizeof(band_mark) == 2 * sizeof(uint32_t));
            hn::Store(hn::InterleaveLower(di, to, marks), di, pairs);
            hn::Store(hn::InterleaveUpper(di, to, marks), di, pairs + lanes);
        }
        if (way == marking::by_band)
            hn::Store(hn::BitCast(DU(), hn::IfThenElse(marked, hn::ShiftRight<band_shift>(y), hn::Set(di, no_band))),
                      DU(), w.bands);
    }

    const VI slots = s.slot;
    s.slot = s.slot + hn::Set(di, int32_t(lanes));

    VF vx = r.vx, vy = r.vy;
    auto exact_only = hn::Or(on_edge(r.x + vx, area_w), on_edge(r.y + vy, area_h));
    if constexpr (age_in_ints)
        exact_only = hn::Or(exact_only, hn::RebindMask(df, age_not_in_ints(r.age, r.koko)));
    if (bounce) {
        vx = hn::IfThenElse(outside(r.x + vx, area_w), hn::Neg(vx), vx);
        vy = hn::IfThenElse(outside(r.y + vy, area_h), hn::Neg(vy), vy);
        exact_only = hn::Or(exact_only, hn::Or(on_edge(r.x + vx, area_w), on_edge(r.y + vy, area_h)));
    }
    if (HWY_UNLIKELY(!hn::AllFalse(df, exact_only))) {
        // Rare: only the double sums tell, so these particles one at a time,
        // their marks made as the others'.
        listed = one_by_one<bounce>(p, lanes, first, pull_div, w, j, listed);
        return;
    }
    const VF nx = r.x + vx, ny = r.y + vy;
    const VD k0 = lower(r.koko), k1 = upper(r.koko);
    const VI new_age = age_in_ints ? r.age + truncated(r.koko) : to_ints(lower(r.age) + k0, upper(r.age) + k1);
    const MI again = hn::Or(hn::RebindMask(di, hn::Or(outside(nx, area_w), outside(ny, area_h))),
                            hn::Gt(new_age, hn::Set(di, age_limit)));
    list_lanes(again, slots, w.relaunch, listed);

    r.x = nx;
    r.y = ny;
    r.vx = vx;
    const VD pull = hn::Set(DD(), pull_div);
    r.vy = to_floats(lower(vy) + k0 / pull, upper(vy) + k1 / pull);  // pull grows with koko, in double
    r.age = new_age;
    store_records(r, p);
}

// The whole groups of a block, returning how many particles they hold; the
// way of prefetching chosen once a block rather than once a group.
template <bool bounce, marking way, pool_prefetch how>
HWY_INLINE int step_groups(particle *p, int first, int count, double pull_div, block_work &w, lanes_state &s,
                           int &listed)
{
    const int lanes = int(hn::Lanes(DI()));
    int j = 0;
    for (; j + lanes <= count; j += lanes)
        step_group<bounce, way, how>(p + j, first, pull_div, w, j, s, listed);
    return j;
}

template <bool bounce, marking way>
HWY_INLINE int step_groups(particle *p, int first, int count, double pull_div, block_work &w, lanes_state &s,
                           int &listed)
{
    if (HWY_ARCH_WASM)  // no prefetch there: one instance will do
        return step_groups<bounce, way, pool_prefetch::none>(p, first, count, pull_div, w, s, listed);
    switch (w.prefetch) {
    case pool_prefetch::block_ahead:
        return step_groups<bounce, way, pool_prefetch::block_ahead>(p, first, count, pull_div, w, s, listed);
    case pool_prefetch::near:
        return step_groups<bounce, way, pool_prefetch::near>(p, first, count, pull_div, w, s, listed);
    default:
        return step_groups<bounce, way, pool_prefetch::none>(p, first, count, pull_div, w, s, listed);
    }
}

template <bool bounce, marking way>
static void step_block_body(particle *p, int first, int count, double pull_div, block_work &w)
{
    const DI di;
    const int lanes = int(hn::Lanes(di));
    // No group before the first.
    std::fill_n(w.bands, max_lanes, no_band);
    std::fill_n(w.pairs, max_lanes, band_mark{spare_cell, 0});
    const int32_t *const pairs = reinterpret_cast<const int32_t *>(&w.pairs[0].cell);
    lanes_state s = {hn::Iota(di, first),   hn::LoadU(di, w.lo_x), hn::LoadU(di, w.lo_y),      hn::LoadU(di, w.hi_x),
                     hn::LoadU(di, w.hi_y), hn::Load(di, pairs),   hn::Load(di, pairs + lanes)};
    int listed = 0;
    int j = step_groups<bounce, way>(p, first, count, pull_div, w, s, listed);
    if (way != marking::none)
        place_marks<way>(w, s);  // the last group's, before the particles left over make theirs
    const int grouped = j;
    for (; j < count; ++j)
        step_one<bounce, way>(p[j], first, pull_div, w, j, listed);
    w.listed = listed;
    if (way != marking::none) {  // the bounds bound the painting from the map alone
        hn::StoreU(s.lo_x, di, w.lo_x), hn::StoreU(s.lo_y, di, w.lo_y);
        hn::StoreU(s.hi_x, di, w.hi_x), hn::StoreU(s.hi_y, di, w.hi_y);
        add_corners(w, grouped, count);
    }
}

// ---- Painting ----

// The cells are cleared as they are taken, two behind, which the next
// vector still reads: one pass over the row rather than two.
static void take_row(uint32_t *across, uint32_t *row, int from, int to)
{
    const DU du;
    const int lanes = int(hn::Lanes(du));
    int x = from;
    for (; x + lanes <= to; x += lanes) {
        const auto here = hn::LoadU(du, row + x), left = hn::LoadU(du, row + x - 1), two = hn::LoadU(du, row + x - 2);
        hn::StoreU(hn::Max(here, hn::Max(left, two)), du, across + x);
        hn::StoreU(hn::Zero(du), du, row + x - (dot_size - 1));
    }
    const int cleared = x - (dot_size - 1);
    for (; x < to; ++x)
        across[x] = std::max({row[x], row[x - 1], row[x - 2]});
    std::fill(row + cleared, row + to, 0u);
}

// Each pixel takes the colour of the highest mark among the nine corners
// whose squares cover it; pixels with none keep theirs.
static void paint_row(Uint32 *out, const uint32_t *a0, const uint32_t *a1, const uint32_t *a2, int from, int to)
{
    const DU du;
    const DI di;
    const int lanes = int(hn::Lanes(du));
    int x = from;
    for (; x + lanes <= to; x += lanes) {
        const auto v = hn::Max(hn::LoadU(du, a0 + x), hn::Max(hn::LoadU(du, a1 + x), hn::LoadU(du, a2 + x)));
        const auto covered = hn::Ne(v, hn::Zero(du));
        if (hn::AllFalse(du, covered))
            continue;
        const VI ages = hn::BitCast(di, hn::And(v, hn::Set(du, 255u)));
        const auto colours = hn::GatherIndex(du, palette.data(), ages);
        // A masked store is slow on some processors; the pixel row is ours alone.
        hn::StoreU(hn::IfThenElse(covered, colours, hn::LoadU(du, out + x)), du, out + x);
    }
    for (; x < to; ++x)
        if (uint32_t v = std::max({a0[x], a1[x], a2[x]}))
            out[x] = palette[v & 255];
}

#endif

template <bool bounce>
static void step_block_marking(particle *p, int first, int count, double pull_div, marking way, block_work &w)
{
    switch (way) {
    case marking::none:
        return step_block_body<bounce, marking::none>(p, first, count, pull_div, w);
    case marking::straight:
        return step_block_body<bounce, marking::straight>(p, first, count, pull_div, w);
    case marking::by_band:
        return step_block_body<bounce, marking::by_band>(p, first, count, pull_div, w);
    }
}

// The step with bounce and the marking made constants, each way built on its own.
static void step_block(particle *p, int first, int count, double pull_div, bool bounce, marking way, block_work &w)
{
    if (bounce)
        step_block_marking<true>(p, first, count, pull_div, way, w);
    else
        step_block_marking<false>(p, first, count, pull_div, way, w);
}

// Painting from the map costs the same whatever the count, so it pays only
// with many particles.
#if ONE_LANE
static constexpr int map_from = 30000;
static constexpr bool marks_squares = true;
#else
static constexpr int map_from = 20000;
static constexpr bool marks_squares = false;
#endif

static pass_kernels kernels()
{
#if ONE_LANE
    return {map_from, marks_squares, step_block, nullptr, nullptr};
#else
    return {map_from, marks_squares, step_block, take_row, paint_row};
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace laava
HWY_AFTER_NAMESPACE();

#endif  // LAAVA_PASS_INL_H_
