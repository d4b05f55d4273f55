// The desktop's side of the seam: SDL 1.2 on X11, its own keys, fill and
// blit, and frames flipped on their deadlines (frame_pace.cpp).
#include "program/platform.h"
#include "desktop/display.h"
#include "desktop/frame_pace.h"
#include "desktop/picture.h"
#include "effect/effect.h"

void prepare_video()
{
    quiet_text_fallback();
    show_frames_cheaply();
}

SDL_Surface *load_background(const char *path)
{
    return load_picture(SDL_RWFromFile(path, "rb"));
}

SDL_Surface *open_screen()
{
    return SDL_SetVideoMode(screen_w, screen_h, 32, SDL_HWSURFACE | SDL_DOUBLEBUF);
}

SDL_Surface *prepare_screen(SDL_Surface *screen, SDL_Surface *background)
{
    SDL_Flip(screen);
    start_frame_pace();
    keep_only_quit_events();
    return in_display_format(background);
}

void close_video(SDL_Surface *background)
{
    SDL_FreeSurface(background);
    SDL_Quit();
}

bool take_events()
{
    SDL_Event event;
    // One at a time: the queue keeps only close requests (display.h).
    return SDL_PollEvent(&event) && event.type == SDL_QUIT;
}

const Uint8 *held_keys()
{
    return SDL_GetKeyState(nullptr);
}

void draw_background(SDL_Surface *screen, SDL_Surface *background)
{
    SDL_Rect sky_rect = {0, 0, screen_w, sky_h};
    SDL_Rect band_rect = {0, sky_h, screen_w, band_h};
    SDL_FillRect(screen, &sky_rect, 0);
    if (background)
        SDL_BlitSurface(background, nullptr, screen, &band_rect);
}
