// What the desktop and the page each do their own way, behind one seam of the
// program's start-up and frame step: src/desktop/platform.cpp on SDL 1.2 and
// X11, src/web/platform.cpp in the browser.
#pragma once

#include <SDL.h>

// ---- Start-up and clean-up ---------------------------------------------------

// What SDL is told before it starts.
void prepare_video();

// Why SDL, though started, has nowhere to show the window; null when it has.
const char *no_display_reason();

// The picture at path, or null where it is missing or unreadable.
SDL_Surface *load_background(const char *path);

// The screen the frames are drawn on, 32 bits a pixel; null, with SDL's
// error set, where it cannot be opened.
SDL_Surface *open_screen();

// Readies the screen just opened for the frames to come; returns the
// picture as the frames will lay it (it may be a new surface).
SDL_Surface *prepare_screen(SDL_Surface *screen, SDL_Surface *background);

// Lets go of the picture (null for none) and of SDL.
void close_video(SDL_Surface *background);

// ---- The frame step ------------------------------------------------------------

// Takes the events due; true if one was a close request. Polling also
// refreshes the key and mouse state the controls read.
bool take_events();

// The keys held now, indexed by SDL key symbol.
const Uint8 *held_keys();

// Clears the sky to black and lays the picture, if there is one, in the band
// below it; where it does not reach, the band keeps what was drawn there.
void draw_background(SDL_Surface *screen, SDL_Surface *background);

// Shows the frame just drawn: on the desktop, held until its deadline.
void show_frame(SDL_Surface *screen);
