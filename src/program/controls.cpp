// The controls, the same on the desktop and on the page; where the keys are
// held differs between them (platform.h).
#include "program/controls.h"
#include "program/platform.h"

#include <climits>

void apply_controls(const Uint8 *keys, Uint8 buttons, int mouse_x, int mouse_y, bool &quit, bool &bounce,
                    particle *particles)
{
    if (keys[SDLK_ESCAPE])
        quit = true;
    // The fan has no bound of its own; it only stops short of int overflow.
    if (keys[SDLK_q] && kulma <= INT_MAX - 5)
        kulma += 5;
    if (keys[SDLK_w] && kulma >= INT_MIN + 5)
        kulma -= 5;
    if (keys[SDLK_e] && painovoima <= 49)
        ++painovoima;
    if (keys[SDLK_r] && painovoima != 1)
        --painovoima;
    if (keys[SDLK_b])
        bounce = !bounce;  // flips on every pass the key is held
    if (keys[SDLK_a] && n <= max_particles - particle_batch) {
        for (int i = n; i < n + particle_batch; ++i)
            alusta(particles[i]);
        n += particle_batch;
    }
    if (keys[SDLK_s] && n > min_particles)
        n -= particle_batch;

    if (buttons & SDL_BUTTON(1)) {
        // Taken as unsigned, a position left of or above the window is out of range too.
        if (unsigned(mouse_x) <= unsigned(area_w - 1))
            ax = mouse_x;
        if (unsigned(mouse_y) <= unsigned(area_h - 1))
            ay = mouse_y;
    }
}

void read_controls(bool &quit, bool &bounce, particle *particles)
{
    int mouse_x, mouse_y;
    Uint8 buttons = SDL_GetMouseState(&mouse_x, &mouse_y);
    apply_controls(held_keys(), buttons, mouse_x, mouse_y, quit, bounce, particles);
}
