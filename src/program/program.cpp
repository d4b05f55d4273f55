// The program's start-up, frame step and clean-up, on both platforms.
#include "program/program.h"
#include "program/controls.h"
#include "program/platform.h"

#include <cstdio>
#include <ctime>
#include <new>

// Prints why the program cannot run, lets go of what it took, and says so.
static bool cannot_run(program &p, const char *format, const char *reason)
{
    fprintf(stderr, format, reason);
    stop_program(p);
    return false;
}

bool start_program(program &p)
{
    prepare_video();
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "SDL ei alustunut: %s\n", SDL_GetError());
        return false;
    }
    if (const char *reason = no_display_reason())
        return cannot_run(p, "SDL ei alustunut: %s\n", reason);
    SDL_WM_SetCaption("Laavasuihku!", nullptr);
    p.background = load_background("./tausta.bmp");  // may be missing: the band stays unpainted
    p.screen = open_screen();
    if (!p.screen)
        return cannot_run(p, "Näyttötila ei auennut: %s\n", SDL_GetError());
    p.background = prepare_screen(p.screen, p.background);
    p.particles = new (std::nothrow) particle[pool_size];
    if (!p.particles)
        return cannot_run(p, "%s\n", "Hiukkasille ei riittänyt muistia");
    for (int i = 0; i < n; ++i)
        alusta(p.particles[i]);
    seed_rnd(uint32_t(time(nullptr)));  // after the first launches, which repeat on every run
    return true;
}

void step_program(program &p)
{
    if (take_events())
        p.quit = true;
    read_controls(p.quit, p.bounce, p.particles);
    draw_frame(p.screen, p.background, p.particles, p.bounce);
    show_frame(p.screen);
}

void stop_program(program &p)
{
    delete[] p.particles;
    close_video(p.background);
    p = {};
}

void draw_frame(SDL_Surface *screen, SDL_Surface *background, particle *particles, bool bounce)
{
    draw_background(screen, background);
    particle_pass(screen, particles, bounce);
}
