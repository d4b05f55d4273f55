// The program's start-up, frame step and clean-up, the same on the desktop
// and on the page; each platform owns only its loop and its seam
// (platform.h).
#pragma once

#include "effect/effect.h"

struct program {
    SDL_Surface *screen = nullptr, *background = nullptr;
    particle *particles = nullptr;
    bool quit = false, bounce = false;
};

// Starts SDL, names the window, loads the picture, opens the screen, fills
// the pool's first n slots and seeds rnd. Where it cannot, says why on
// standard error, lets go of what it took, and returns false.
bool start_program(program &p);

// One frame: the events, the controls, the frame drawn and shown.
void step_program(program &p);

// Lets go of what start_program took.
void stop_program(program &p);

// Clears the sky, lays the picture in the band and runs the particle pass.
void draw_frame(SDL_Surface *screen, SDL_Surface *background, particle *particles, bool bounce);
