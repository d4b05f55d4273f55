// The controls: the keys and the mouse, read once a frame, on the desktop
// and on the page.
#pragma once

#include "effect/effect.h"

// How long a key state array is: SDL 1.2's SDLK_LAST. (Emscripten's SDL
// numbers the keys that type no character past 2^30; the controls read none
// of those.)
constexpr int key_states = 323;

// The controls, applied from a key state array (indexed by SDL key symbol)
// and the mouse's button mask and position.
void apply_controls(const Uint8 *keys, Uint8 buttons, int mouse_x, int mouse_y, bool &quit, bool &bounce,
                    particle *particles);

// The controls, from SDL's current keyboard and mouse state.
void read_controls(bool &quit, bool &bounce, particle *particles);
