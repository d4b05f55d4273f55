// What the page's script and the module say to each other: the run as it
// goes (window.laavasuihku), its costs for the page's bench, and its end.
#pragma once

#include "web/frame_costs.h"

// Script functions (EM_JS), so C's linkage.
extern "C" {
void tell_page(int frames, int live, bool bouncing, int fan, int pull, const char *level, const char *marks);
void tell_costs(const frame_costs *costs);
void page_stopped();
}
