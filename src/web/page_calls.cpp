// The calls between the module and the page's script (page.js, controls.js).
#include "web/page_calls.h"
#include "web/on_screen_keys.h"

#include <emscripten.h>

EM_JS(void, tell_page, (int frames, int live, bool bouncing, int fan, int pull, const char *level, const char *marks), {
    if (Module.onFrame)
        Module.onFrame(frames, live, bouncing, fan, pull, UTF8ToString(level), UTF8ToString(marks));
});
// The costs, as a view the page's bench reads (the memory does not grow).
EM_JS(void, tell_costs, (const frame_costs *costs),
      { Module.laavaCosts = Module.laavaCosts || new Float64Array(HEAPF64.buffer, costs, 4); });
EM_JS(void, page_stopped, (), {
    if (Module.onStopped)
        Module.onStopped();
});

// The page's controls, called from its script as fingers and buttons press
// and let go of them.
extern "C" {
EMSCRIPTEN_KEEPALIVE void laava_press(int key)
{
    press_on_screen_key(key);
}
EMSCRIPTEN_KEEPALIVE void laava_release(int key)
{
    release_on_screen_key(key);
}
EMSCRIPTEN_KEEPALIVE void laava_tap(int key)
{
    tap_on_screen_key(key);
}
EMSCRIPTEN_KEEPALIVE void laava_release_all()
{
    release_on_screen_keys();
}
}
