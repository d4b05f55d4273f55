// What the page's frames cost, step by step: milliseconds summed over the
// steps shown, for the page's bench (window.laavasuihku.costs).
#pragma once

struct frame_costs {
    double steps;       // steps shown
    double whole;       // the whole step: controls, drawing and showing
    double background;  // the sky cleared and the picture laid
    double show;        // the frame put on the canvas
};

extern frame_costs costs;
