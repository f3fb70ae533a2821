// race.h - the four fills at the same time, each in its panel, interleaved by their own clocks.
//
// Who calls it: the main sequence, in place of the fills one after the other, when --race is
// given. Each fill runs in a fiber of its own (stacks.h); its waits move its own clock on
// (lanes.h) and the scheduler gives the next turn to the lane whose step is due first (ties:
// the lower panel), after waiting on the real clock until then. So step k of every panel
// happens as long after the start as in a run of that fill alone at the same speed, and each
// panel finishes at its own time. A key waiting is read by the fill that steps next, after its
// own wait, by the usual rules; a pause holds every fill; step mode and the speed are the
// race's. Before each turn the fill's panel is activated: colour, viewport, fillColour and
// lineThickness are those of the fill that steps. The race leaves panel 4 active.
#pragma once

// With tracing on, each panel is announced to the trace as its fill starts; the rows come in
// the race's time order.
void raceFills(bool tracing);
