// The effect's launch and pass as plain code, one particle and one step at a
// time. rnd(a, b) is a + (b - a + 1) * r / 32768 for a 15-bit draw r, each
// call one draw (fast/launch.cpp makes the same draws a buffer at a time).
#include "effect/plain.h"

#include <cmath>

void plain_alusta(particle &p, draw_fn draw)
{
    p.x = float(ax + draw(-15, 15));  // spread over [ax - 15, ax + 16)
    p.y = float(ay);
    int theta = int(draw(-(kulma / 2), kulma / 2) + 90.0);  // whole degrees, 90 straight up
    double s = draw(minvoima, maxvoima);
    // A double: where the x87 unit computes (32-bit x86), a bare constant is
    // taken with a long double's precision.
    const double deg_to_rad = 0.0174532925199433;
    double phi = theta * deg_to_rad;
    p.vx = float(s * std::cos(phi));
    p.vy = float(-s * std::sin(phi));
    p.age = 0;
    p.koko = float(draw(minkoko, maxkoko));
}

void plain_pass(SDL_Surface *screen, particle *particles, bool bounce, draw_fn draw)
{
    for (int i = 0; i < n; ++i) {
        particle &p = particles[i];
        // 1. Drawn where it stands, unless just launched. Set whole for each
        // square: SDL's fill clips it in place, which a square hanging off the
        // screen would leave shortened for the rest.
        SDL_Rect dot_rect = {Sint16(int(p.x)), Sint16(int(p.y)), dot_size, dot_size};
        if (p.age >= 1)
            SDL_FillRect(screen, &dot_rect, palette[p.age]);
        // 2. Aged by its koko.
        p.age = int(p.age + double(p.koko));
        // 3. Turned back at the edges, when bouncing.
        if (bounce) {
            if (p.x + double(p.vx) < 0 || p.x + double(p.vx) >= area_w)
                p.vx = -p.vx;
            if (p.y + double(p.vy) < 0 || p.y + double(p.vy) >= area_h)
                p.vy = -p.vy;
        }
        // 4. Moved, and pulled down: pull grows with koko.
        double x = p.x + double(p.vx), y = p.y + double(p.vy);
        p.x = float(x);
        p.y = float(y);
        p.vy = float(p.vy + double(p.koko) / painovoima);
        // 5. Launched again once burnt out or off the area.
        if (p.age > age_limit || x >= area_w || y >= area_h || x < 0 || y < 0)
            plain_alusta(p, draw);
    }
}

static bool plain_in_use = false;

bool plain_pass_in_use()
{
    return plain_in_use;
}

void use_plain_pass(bool plain)
{
    plain_in_use = plain;
}
