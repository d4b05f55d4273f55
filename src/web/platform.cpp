// The page's side of the seam: Emscripten's SDL and the page's own controls
// for the keys, and the frames drawn in the page's own memory and put on the
// canvas through WebGL where the page has it, as RGBA bytes on a 2D canvas where not.
#include "program/platform.h"
#include "effect/effect.h"
#include "web/frame_costs.h"
#include "web/memory_surface.h"
#include "web/on_screen_keys.h"
#include "web/page_picture.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>

void prepare_video() {}

const char *no_display_reason()
{
    return nullptr;  // the canvas is the display
}

SDL_Surface *load_background(const char *path)
{
    return load_page_picture(path);
}

// Sizes the canvas; the frames are drawn in memory and put on it as they are shown.
SDL_Surface *open_screen()
{
    if (!SDL_SetVideoMode(screen_w, screen_h, 32, SDL_SWSURFACE))
        return nullptr;
    return memory_surface(screen_w, screen_h);
}

SDL_Surface *prepare_screen(SDL_Surface *, SDL_Surface *background)
{
    return background;  // already in the frame's words
}

void close_video(SDL_Surface *background)
{
    free_memory_surface(background);  // SDL stays: a page cannot close its tab
}

// Emscripten's SDL changes the held keys and buttons only as their events are
// taken off the queue: all of them, every frame. (The page has no window to
// close.)
bool take_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    return false;
}

const Uint8 *held_keys()
{
    // SDL 1.2's SDL_GetKeyState, which Emscripten's headers do not declare: the same array.
    return keys_this_frame(SDL_GetKeyboardState(nullptr));
}

static void lay_background(SDL_Surface *screen, SDL_Surface *background)
{
    Uint8 *pixels = static_cast<Uint8 *>(screen->pixels);
    for (int y = 0; y < sky_h; ++y)
        memset(pixels + y * screen->pitch, 0, size_t(screen->w) * 4);
    if (!background)
        return;
    const int w = background->w < screen->w ? background->w : screen->w;
    const int h = background->h < band_h ? background->h : band_h;
    for (int y = 0; y < h; ++y)
        memcpy(pixels + (sky_h + y) * screen->pitch, static_cast<Uint8 *>(background->pixels) + y * background->pitch,
               size_t(w) * 4);
}

frame_costs costs;

void draw_background(SDL_Surface *screen, SDL_Surface *background)
{
    const double start = emscripten_get_now();
    lay_background(screen, background);
    costs.background += emscripten_get_now() - start;
}

// The canvas takes bytes R, G, B, A; the frame holds 0x00RRGGBB words. (The
// sizes are read once, so that the compiler, knowing the output cannot change
// them, makes the loop a vector one.)
static void to_canvas_bytes(const SDL_Surface *frame, uint32_t *__restrict out)
{
    const Uint8 *pixels = static_cast<const Uint8 *>(frame->pixels);
    const int w = frame->w, h = frame->h, pitch = frame->pitch;
    for (int y = 0; y < h; ++y, out += w) {
        const uint32_t *__restrict row = reinterpret_cast<const uint32_t *>(pixels + y * pitch);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = row[x];
            out[x] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
    }
}

// The frame as it is, for the page's WebGL (present.js); false where the page
// has none. The memory does not grow (see the link options), so the views stay valid.
EM_JS(bool, show_on_page, (const void *words, int w, int h), {
    if (!Module.showFrame)
        return false;
    if (!Module.laavaFrame)
        Module.laavaFrame = new Uint8Array(HEAPU8.buffer, words, w * h * 4);
    return Module.showFrame(Module.laavaFrame, w, h);
});

EM_JS(void, put_on_canvas, (const void *rgba, int w, int h), {
    if (!Module.laavaImage) {
        Module.laavaImage = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
        Module.laavaContext = Module.canvas.getContext('2d');
    }
    Module.laavaContext.putImageData(Module.laavaImage, 0, 0);
});

void show_frame(SDL_Surface *screen)
{
    const double start = emscripten_get_now();
    if (!show_on_page(screen->pixels, screen->w, screen->h)) {
        static uint32_t *rgba = new uint32_t[size_t(screen->w) * size_t(screen->h)];
        to_canvas_bytes(screen, rgba);
        put_on_canvas(rgba, screen->w, screen->h);
    }
    costs.show += emscripten_get_now() - start;
}
