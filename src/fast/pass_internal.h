// The machinery of the fast particle pass, shared by the pass itself
// (pass.cpp) and its vector kernels (pass-inl.h): the corner map, the marks
// by band, the square map, blocks, and the kernels' table.
#pragma once

#include "effect/effect.h"
#include "fast/pass.h"
#include "fast/simd.h"

#include <algorithm>
#include <cstdint>

// ---- The corner map --------------------------------------------------------

// With many particles most squares land on others, so instead of painting
// nine pixels for each, a pass marks each square's corner in a map with its
// slot and age, and then paints every pixel once with the colour of the
// highest slot whose square covers it: the square drawn last.
constexpr int map_left = 8, map_top = 2;  // margins for the look back and for squares hanging off the screen
constexpr int map_w = screen_w + 2 * map_left, map_h = screen_h + 2 * map_top;
// The width as two powers of two, so that a row's offset is two shifts and an add.
constexpr int map_w_shifts[2] = {10, 4};
static_assert(map_w == (1 << map_w_shifts[0]) + (1 << map_w_shifts[1]));
static_assert(map_left >= dot_size - 1 && map_top >= dot_size - 1);
extern uint32_t corner_map[map_w * map_h + 1];  // and a spare cell, where lanes with no square mark
constexpr uint32_t spare_cell = map_w * map_h;

inline uint32_t *map_row(int y)
{
    return corner_map + (y + map_top) * map_w + map_left;
}

inline uint32_t corner_mark(int slot, int age)
{
    return uint32_t(slot) << 8 | uint32_t(age);  // only squares mark, so age >= 1 and 0 stays "no square"
}

// Whether the square at (x, y) lies wholly on the screen: the corner of
// every square the program draws does, but a record need not.
inline bool on_area(int x, int y)
{
    return unsigned(x) <= unsigned(area_w) && unsigned(y) <= unsigned(area_h);
}

// Whether any pixel of the square at (x, y) is on the screen: its corner is
// then in the map, margins included.
inline bool on_screen(int x, int y)
{
    return unsigned(x) + (dot_size - 1) < unsigned(screen_w + dot_size - 1) &&
           unsigned(y) + (dot_size - 1) < unsigned(screen_h + dot_size - 1);
}

// ---- The marks by band -----------------------------------------------------

// Stored straight into the 3.2 MB corner map, the marks miss the caches
// unless a large last-level cache keeps the map. Elsewhere the step appends
// each mark with its cell, in slot order, to the buffer of its band of map
// rows (stores in sequence), and the painting makes a band's marks in the
// map just before it takes the band's rows: the band's cells (33 KB) are
// then in the L1 cache.
enum class marking { none, straight, by_band };

constexpr int band_shift = 3, band_rows = 1 << band_shift;
constexpr int bands = (map_h + band_rows - 1) / band_rows;
constexpr uint32_t no_band = bands;  // where lanes with no square append: emptied each block, never made
constexpr int band_room = 4096;      // marks a buffer holds; one that could fill within a block is made early

struct band_mark {
    uint32_t cell, mark;  // the cell counted from the map's start
};

struct band_buffers {
    band_mark *end[bands + 1];  // past each band's last mark
    // A line between buffers, so that the buffers' ends, as they fill alike,
    // do not all fall in the same set of cache lines.
    band_mark marks[bands + 1][band_room + 64 / sizeof(band_mark)];

    band_buffers()
    {
        for (int band = 0; band <= bands; ++band)
            end[band] = marks[band];
    }
};
extern band_buffers by_band;

// The map's cell and band of the corner at (x, y), margins included.
inline uint32_t map_cell(int x, int y)  // in unsigned: a record's corner may be far off
{
    return (uint32_t(y) + map_top) * map_w + uint32_t(x) + map_left;
}

inline uint32_t band_of(int y)
{
    return uint32_t(y + map_top) >> band_shift;
}

// Where a band's next mark goes, its buffer's end moved past it.
inline band_mark *next_in(uint32_t band)
{
    return by_band.end[band]++;
}

// A mark and its cell, for a lane with no square the spare cell and no_band.
template <marking way>
inline void place_mark(uint32_t band, band_mark m)
{
    if (way == marking::by_band)
        *next_in(band) = m;
    else
        corner_map[m.cell] = m.mark;
}

// Makes a band's marks in the corner map, in order, and empties its buffer.
inline void make_band(int band)
{
    const band_mark *const end = by_band.end[band];
#pragma GCC unroll 4
    for (const band_mark *m = by_band.marks[band]; m != end; ++m)
        corner_map[m->cell] = m->mark;
    by_band.end[band] = by_band.marks[band];
}

// ---- The square map ----------------------------------------------------------

// One particle at a time, the corners' marks cost more than the squares
// themselves: the scalar level writes instead each square's age into its
// nine pixels of a map of bytes (768 KB), in slot order, so that the square
// drawn last wins as in the corner map, and paints the map in the ages'
// colours. 0 stays "no square". By band, a square is appended to the
// buffers of the bands of square rows it covers (one or two), and each band
// is made and painted in turn, its 32 KB in the L1 cache.
extern uint8_t square_map[screen_h][screen_w];

constexpr int square_band_shift = 5, square_band_rows = 1 << square_band_shift;
constexpr int square_bands = screen_h / square_band_rows;
static_assert(square_bands <= bands && screen_h % square_band_rows == 0);

// A square's corner, shifted clear of the margins, and its age; and back.
constexpr int square_x_bits = 11;
static_assert(screen_w + dot_size - 1 < 1 << square_x_bits);

inline band_mark square_entry(int x, int y, int age)
{
    return {uint32_t(y + dot_size - 1) << square_x_bits | uint32_t(x + dot_size - 1), uint32_t(age)};
}

inline int square_x(band_mark m)
{
    return int(m.cell & ((1u << square_x_bits) - 1)) - (dot_size - 1);
}

inline int square_y(band_mark m)
{
    return int(m.cell >> square_x_bits) - (dot_size - 1);
}

// Writes the age of the square at (x, y), which is on the area, into the map.
inline void mark_square(int x, int y, int age)
{
    uint8_t *at = &square_map[y][x];
    for (int row = 0; row < dot_size; ++row, at += screen_w)
        at[0] = at[1] = at[2] = uint8_t(age);
}

// The same for a square that may hang off the map's rows from .. to - 1:
// its pixels on them.
inline void mark_clipped_square(int x, int y, int age, int from = 0, int to = screen_h)
{
    for (int row = std::max(y, from); row < std::min(y + dot_size, to); ++row)
        for (int col = std::max(x, 0); col < std::min(x + dot_size, screen_w); ++col)
            square_map[row][col] = uint8_t(age);
}

// ---- Blocks ----------------------------------------------------------------

constexpr int block = 1024;
// How far ahead pool_prefetch::near asks for the records: the pool's lines
// arrive from memory while a few hundred particles are stepped.
constexpr int near_ahead = 256;

// What the step of one block leaves for its drawing and relaunching.
struct block_work {
    // Where each square goes and its palette index (0 for none), for drawing
    // the squares one by one; one at a time, x and y are kept for the bounds too.
    int32_t x[block], y[block];
    int32_t age[block];
    int32_t relaunch[block + max_lanes];  // the slots to launch again, in order; room for a vector past the end
    int listed;
    pool_prefetch prefetch;  // how the step asks for the pool's records early
    // A group's marks with their cells, and their bands, on their way to the buffers.
    alignas(64) band_mark pairs[max_lanes];
    alignas(64) uint32_t bands[max_lanes];
    // The bounds of all corners so far in this pass, lane by lane: those with
    // no square too, which costs a little painting and saves a mask per bound.
    // By band only the columns' are kept: the bands that held marks give the rows.
    alignas(64) int32_t lo_x[max_lanes], lo_y[max_lanes], hi_x[max_lanes], hi_y[max_lanes];
};

// Draw position, ageing, bounce, move and pull for one particle, and unless
// marking::none its corner marked; its slot listed if it is to be launched
// again. All sums in double, rounded to float where they are stored; edge
// tests on the sums. The corners' bounds are taken afterwards (add_corners),
// so that the loop keeps its counts in registers.
template <bool bounce, marking way>
inline void step_one(particle &p, int first, double pull_div, block_work &w, int j, int &listed)
{
    const float x = p.x, y = p.y, koko = p.koko;
    const int age = p.age;
    const int draw_x = int(x), draw_y = int(y);
    w.x[j] = draw_x;
    w.y[j] = draw_y;
    w.age[j] = age;
    if (way != marking::none && age >= 1 && on_screen(draw_x, draw_y))
        place_mark<way>(band_of(draw_y), {map_cell(draw_x, draw_y), corner_mark(first + j, age)});
    const int new_age = int(age + double(koko));
    double vx = p.vx, vy = p.vy;
    if (bounce) {
        vx = (x + vx < 0 || x + vx >= area_w) ? -vx : vx;
        vy = (y + vy < 0 || y + vy >= area_h) ? -vy : vy;
    }
    const double nx = x + vx, ny = y + vy;
    p.x = float(nx);
    p.y = float(ny);
    p.vx = float(vx);
    p.vy = float(vy + koko / pull_div);  // pull grows with koko
    p.age = new_age;
    w.relaunch[listed] = first + j;
    listed += (new_age > age_limit) | (nx >= area_w) | (ny >= area_h) | (nx < 0) | (ny < 0);
}

// Adds the corners from .. to - 1 of the block to lane 0's bounds.
inline void add_corners(block_work &w, int from, int to)
{
    int lo_x = w.lo_x[0], lo_y = w.lo_y[0], hi_x = w.hi_x[0], hi_y = w.hi_y[0];
    for (int j = from; j < to; ++j) {
        lo_x = std::min(lo_x, w.x[j]), hi_x = std::max(hi_x, w.x[j]);
        lo_y = std::min(lo_y, w.y[j]), hi_y = std::max(hi_y, w.y[j]);
    }
    w.lo_x[0] = lo_x, w.lo_y[0] = lo_y, w.hi_x[0] = hi_x, w.hi_y[0] = hi_y;
}

// ---- Kernels ---------------------------------------------------------------

// The pass's vector parts, built once for each level.
struct pass_kernels {
    // From how many particles on the squares are marked rather than drawn one by one.
    int map_from;
    // Whether the squares are marked in the square map rather than the corner map.
    bool marks_squares;
    // Steps particles first .. first + count - 1 (at p), marking their corners the given way.
    void (*step_block)(particle *p, int first, int count, double pull_div, bool bounce, marking way, block_work &w);
    // The highest of the three marks at and left of each cell of a map row;
    // the cells read are left clear. Null where the squares are marked.
    void (*take_row)(uint32_t *across, uint32_t *row, int from, int to);
    // One screen row from the last three rows taken. Null where the squares are marked.
    void (*paint_row)(Uint32 *out, const uint32_t *a0, const uint32_t *a1, const uint32_t *a2, int from, int to);
};

pass_kernels pass_kernels_at(simd_level level);
