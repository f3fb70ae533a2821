// demo.h - the main sequence: the one place that fixes the order of the demonstration.
//
// setupScreen, then the four fills strictly one after the other, each in its own panel and
// seeded two pixels left of and above its figure's centre, then a final key, closegraph.
//
// Who calls it: main, after the command line has been parsed and the screen configured.
#pragma once

#include <cstdint>

#include "layout.h"

// The seed of the fill in progress, in the active panel's viewport coordinates.
extern std::int16_t seedX, seedY;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): named program-wide

// seedX, seedY := (x2 - x1) * 0.5 - 4.0 and (y2 - y1) * 0.5 - 4.0, rounded half to even: the
// panel's figure centre less 2 in x and in y.
void computeSeed(const Panel& panel);
// The seed rule itself, into x and y: the one place it is written (the scenes place their
// patterns around it too).
void seedOf(const Panel& panel, std::int16_t& x, std::int16_t& y);

// computeSeed, then the point of --start in its place when one was given: the same point of the
// scene in every panel (scene.h, startInPanel).
void chooseSeed(const Panel& panel);

// For panels 1 to 4 in order, as lanes one after another (race.h): activatePanel, chooseSeed,
// the panel's fill. With tracing on,
// each panel is announced to the trace before its fill starts; the viewer and the progress
// records are told as each fill starts and ends.
void runFills(bool tracing);

// The whole run: setupScreen, the scene editor (with --edit, editor.h), runFills (raceFills
// when `race`, race.h), the final readKey (its code discarded; the viewer is told that the
// fills are finished before it), closegraph.
// A break request at a key read ends the program inside (exit code 255). `interactive`: the
// console's runs instead (console.h), the first of onlyPanel's fill alone when it is 1 to 4.
// `simulatePanel` 1 to 4: be that panel's fill (simulate.h) in place of the fills (in the console,
// first), the session's last key ending the program.
void runDemonstration(bool tracing, bool race = false, bool interactive = false, int onlyPanel = 0,
                      int simulatePanel = 0);

// The viewer outlines each panel's walls as they are now, before any paint of their colour.
void markWalls();
