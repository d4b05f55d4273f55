// The particle pass: blocks of particles stepped on vectors, squares marked
// in the corner map and painted once, relaunches listed and made in groups.
#include "effect/plain.h"
#include "fast/pass_internal.h"
#include "fast/launch.h"

#include <chrono>
#include <cstring>

// ---- Drawing ---------------------------------------------------------------

// The 3 x 3 square of a particle, clipped to the surface like a fill would be.
static void put_square(SDL_Surface *screen, int x, int y, Uint32 colour)
{
    int x0 = x < 0 ? 0 : x, x1 = x + dot_size > screen->w ? screen->w : x + dot_size;
    int y0 = y < 0 ? 0 : y, y1 = y + dot_size > screen->h ? screen->h : y + dot_size;
    for (int row = y0; row < y1; ++row) {
        Uint32 *line = reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(screen->pixels) + row * screen->pitch);
        for (int col = x0; col < x1; ++col)
            line[col] = colour;
    }
}

struct area {
    int x0, y0, x1, y1;  // the screen's pixels whose squares' corners may be marked
};

// Paints the marked squares and leaves the map clear for the next pass. Each
// map row is taken once, as the highest mark over each three columns; a
// screen row is then the highest over the last three rows taken. Taking
// starts two rows and two columns before the area's corners: only squares
// hanging off the screen have their corners there. A band's marks are made
// just before its first row is taken.
static void paint_marks(SDL_Surface *screen, const area &marked, const pass_kernels &k)
{
    static uint32_t across[3][screen_w];
    const int to_x = std::min(marked.x1 + dot_size, screen_w), to_y = std::min(marked.y1 + dot_size, screen_h);
    for (int y = marked.y0 - 2; y < to_y; ++y) {
        if (y == marked.y0 - 2 || (y + map_top) % band_rows == 0)
            make_band(band_of(y));
        k.take_row(across[(y + 3) % 3], map_row(y), marked.x0, to_x);
        if (y < marked.y0)
            continue;
        Uint32 *out = reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(screen->pixels) + y * screen->pitch);
        k.paint_row(out, across[y % 3], across[(y + 2) % 3], across[(y + 1) % 3], marked.x0, to_x);
    }
}

// Paints the squares marked in rows from .. to - 1 of the square map and
// leaves them clear, eight pixels at a time: runs of uncovered pixels are
// passed over quickly.
static void paint_squares(SDL_Surface *screen, int from, int to)
{
    constexpr int at_once = sizeof(uint64_t);
    static_assert(screen_w % at_once == 0);
    for (int y = from; y < to; ++y) {
        Uint32 *out = reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(screen->pixels) + y * screen->pitch);
        uint8_t *ages = square_map[y];
        for (int x = 0; x < screen_w; x += at_once) {
            uint64_t any;
            memcpy(&any, ages + x, sizeof any);
            if (!any)
                continue;
            for (int i = x; i < x + at_once; ++i)
                if (ages[i])
                    out[i] = palette[ages[i]];
            memset(ages + x, 0, at_once);
        }
    }
}

// Makes the squares of a band of square rows in the map, in order, each
// clipped to the band, and empties its buffer.
static void make_square_band(int band)
{
    const int from = band * square_band_rows, to = from + square_band_rows;
    for (const band_mark *m = by_band.marks[band]; m < by_band.end[band]; ++m) {
        const int x = square_x(*m), y = square_y(*m);
        if (y >= from && y + dot_size <= to && on_area(x, y))
            mark_square(x, y, int(m->mark));
        else
            mark_clipped_square(x, y, int(m->mark), from, to);
    }
    by_band.end[band] = by_band.marks[band];
}

// The first and last bands of corners that held marks in this pass: by
// band they bound the rows painted, so the step keeps no bounds of rows.
static struct {
    int first, last;
} held;

static void hold_band(int band)
{
    held.first = std::min(held.first, band), held.last = std::max(held.last, band);
}

// Before a block: room in every buffer for a mark from each of its
// particles; a buffer without is made early, its marks in order all the same.
static void make_room(bool squares)
{
    for (int band = 0; band < (squares ? square_bands : bands); ++band)
        if (by_band.end[band] + block > by_band.marks[band] + band_room) {
            if (squares) {
                make_square_band(band);
            } else {
                hold_band(band);
                make_band(band);
            }
        }
    by_band.end[no_band] = by_band.marks[no_band];
}

// The rows of the bands that held marks, whether made early or still held;
// none if no band did.
static std::pair<int, int> held_rows()
{
    for (int band = 0; band < bands; ++band)
        if (by_band.end[band] != by_band.marks[band])
            hold_band(band);
    return {held.first * band_rows - map_top, held.last * band_rows + band_rows - 1 - map_top};
}

// Paints the squares marked in the square map, straight or band by band.
static void paint_marked_squares(SDL_Surface *screen, marking way)
{
    if (way == marking::straight)
        return paint_squares(screen, 0, screen_h);
    for (int band = 0; band < square_bands; ++band) {
        make_square_band(band);
        paint_squares(screen, band * square_band_rows, (band + 1) * square_band_rows);
    }
}

// Draws the squares of one stepped block straight onto the screen. A fresh
// launch has age 0 and no square.
static void draw_squares(SDL_Surface *screen, const block_work &w, int count)
{
    for (int j = 0; j < count; ++j)
        if (w.age[j] >= 1)
            put_square(screen, w.x[j], w.y[j], palette[w.age[j]]);
}

// ---- Chosen for the processor ----------------------------------------------

// Straight where a last-level cache holds the map many times over: there
// its stores cost less than the buffers' (alternating runs on an AMD EPYC
// with 32 MB of L3; see docs/performance.md). Where the processor does not
// tell its caches (WebAssembly, ARM), the first passes that mark try each
// way in turn, and the faster is kept: either way paints the same pixels.
// The caches' share of a pass grows with the count, so a trial's choice
// holds near the count it was made at; far from it the ways are tried again.
enum class choice { straight, by_band, undecided };

static choice chosen_for_caches()
{
    const long bytes = last_level_cache_bytes();
    if (bytes == 0)
        return choice::undecided;
    return bytes < 16 * 1024 * 1024 ? choice::by_band : choice::straight;
}

static choice &marks_choice()
{
    static choice in_use = chosen_for_caches();
    return in_use;
}

// The passes of the trial so far, each way's time a particle, and the count
// the last trial's choice was made at (0 for a choice made otherwise).
static struct {
    int passes;
    double spent[2];
    int chosen_at;
} trial;

bool marks_by_band()
{
    return marks_choice() == choice::by_band;
}

bool marks_decided()
{
    return marks_choice() != choice::undecided;
}

void use_marks_by_band(bool by_band)
{
    marks_choice() = by_band ? choice::by_band : choice::straight;
    trial.chosen_at = 0;
}

void try_marks_both_ways()
{
    marks_choice() = choice::undecided;
    trial = {};
}

const char *marks_way_name()
{
    return !marks_decided() ? "tried both ways first" : marks_by_band() ? "by band" : "straight";
}

// The way of this pass's marks: the choice, or the trial's turn. A trial's
// choice far from the count it was made at starts a new trial first.
static marking marking_way(bool use_map)
{
    if (!use_map)
        return marking::none;
    if (trial.chosen_at && (n > 2 * trial.chosen_at || 2 * n < trial.chosen_at))
        try_marks_both_ways();
    if (marks_choice() == choice::undecided)
        return trial.passes % 2 ? marking::by_band : marking::straight;
    return marks_by_band() ? marking::by_band : marking::straight;
}

// Counts a pass of the trial, and at its end keeps the faster way. A pass's
// time is taken a particle, since the count may change during the trial.
static void count_trial(marking way, std::chrono::steady_clock::duration spent)
{
    trial.spent[way == marking::by_band] += std::chrono::duration<double>(spent).count() / n;
    if (++trial.passes == trial_passes) {
        use_marks_by_band(trial.spent[1] < trial.spent[0]);
        trial.chosen_at = n;
    }
}

static pool_prefetch &prefetch_in_use()
{
    static pool_prefetch in_use = processor_is_intel() ? pool_prefetch::near : pool_prefetch::block_ahead;
    return in_use;
}

pool_prefetch prefetch_pool()
{
    return prefetch_in_use();
}

void use_prefetch_pool(pool_prefetch how)
{
    prefetch_in_use() = how;
}

const char *prefetch_name(pool_prefetch how)
{
    constexpr const char *names[] = {"none", "block", "near"};
    return names[int(how)];
}

// ---- The pass --------------------------------------------------------------

void particle_pass(SDL_Surface *screen, particle *particles, bool bounce)
{
    if (plain_pass_in_use())
        return plain_pass(screen, particles, bounce);
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0)
        return;
    const pass_kernels k = pass_kernels_at(simd_level_in_use());
    const double pull_div = painovoima;
    const bool use_map = n >= k.map_from;
    const marking way = marking_way(use_map);
    const bool trying = use_map && !marks_decided();
    const auto start = trying ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    static block_work w;
    w.prefetch = prefetch_pool();
    std::fill_n(w.lo_x, max_lanes, screen_w), std::fill_n(w.lo_y, max_lanes, screen_h);
    std::fill_n(w.hi_x, max_lanes, -1), std::fill_n(w.hi_y, max_lanes, -1);
    held = {bands, -1};
    for (int first = 0; first < n; first += block) {
        const int count = std::min(block, n - first);
        // Drawn where it stood at the start of the pass.
        if (way == marking::by_band)
            make_room(k.marks_squares);
        k.step_block(particles + first, first, count, pull_div, bounce, way, w);
        if (!use_map)
            draw_squares(screen, w, count);
        launch_listed(particles, w.relaunch, w.listed);
    }
    if (use_map && k.marks_squares) {
        paint_marked_squares(screen, way);
    } else if (use_map) {
        // Corners off the screen, in the margins, are painted from its edge pixels.
        const int lo_x = *std::min_element(w.lo_x, w.lo_x + max_lanes),
                  hi_x = *std::max_element(w.hi_x, w.hi_x + max_lanes);
        const auto [lo_y, hi_y] = way == marking::by_band ? held_rows()
                                                          : std::pair(*std::min_element(w.lo_y, w.lo_y + max_lanes),
                                                                      *std::max_element(w.hi_y, w.hi_y + max_lanes));
        if (lo_x <= hi_x && lo_y <= hi_y)
            paint_marks(screen,
                        {std::clamp(lo_x, 0, screen_w - 1), std::clamp(lo_y, 0, screen_h - 1),
                         std::clamp(hi_x, 0, screen_w - 1), std::clamp(hi_y, 0, screen_h - 1)},
                        k);
    }
    if (trying)
        count_trial(way, std::chrono::steady_clock::now() - start);
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
}
