// Laavasuihku in a web page: the same fountain and start-up as the
// desktop's, its frame step a function the browser calls at each refresh.
#include "fast/pass.h"
#include "fast/simd.h"
#include "program/program.h"
#include "web/page_calls.h"
#include "web/refresh_pace.h"

#include <emscripten.h>

static program fountain;
static refresh_pace pace;
static int frames_shown = 0;

static void one_refresh()
{
    if (!step_due(pace, emscripten_get_now()))
        return;
    const double start = emscripten_get_now();
    step_program(fountain);
    costs.whole += emscripten_get_now() - start;
    ++costs.steps;
    tell_costs(&costs);
    tell_page(++frames_shown, n, fountain.bounce, kulma, painovoima, simd_level_name(simd_level_in_use()),
              marks_way_name());
    if (fountain.quit) {
        // A page cannot close its tab: the last frame stays.
        emscripten_cancel_main_loop();
        page_stopped();
    }
}

int main()
{
    if (start_program(fountain))
        emscripten_set_main_loop(one_refresh, 0, 0);
    return 0;
}
