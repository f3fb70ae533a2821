// pixel_access.h - how the fills touch the screen and the user.
//
// The four fills paint, test and wait only through these operations, in the coordinates of
// the active panel's viewport. The screen is the fills' only record of progress: a pixel in
// fillColour is a boundary or already painted, and isFillable reads the screen on every call.
//
// Who writes the shared values: activatePanel (the demonstration's layout) before each fill.
// Who calls the operations: the four fills; the main sequence uses readKey directly.
//
// Each plot and isFillable is exactly one call on the graphics surface. pace waits through
// delayMs and reads keys through keyPressed/readKey (runtime.h); a break request ends the run
// with exit code 255 at the next key read, also in the middle of a fill.
#pragma once

#include <cstdint>

extern std::uint16_t fillColour;    // paint and boundary of the active panel
extern std::int16_t lineThickness;  // thickness of the current line style (3 once set up)
extern std::int16_t paceDelay;      // the duration of the current pace call; "+"/"-" nudge it

void plot(std::int16_t x, std::int16_t y);         // putpixel in fillColour
bool isFillable(std::int16_t x, std::int16_t y);   // the pixel is not in fillColour
void drawColumn(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);  // line
// Waits ms, then handles the keyboard: a space pauses until a key that is not a space; at
// most one other key is consumed; every key read costs 100 ms more.
void pace(std::uint16_t ms);

// How often each operation has been called since the program started (never reset by the
// operations themselves): the trace numbers its steps by `paces`, tests count calls by them.
struct PixelCounts {
    long plots = 0;
    long fillableTests = 0;
    long columns = 0;
    long paces = 0;
};
extern PixelCounts pixelCounts;
