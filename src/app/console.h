// console.h - festo as a console (--interactive): run after run without relaunching, the keys
// choosing what the next run is, a key help over the screen.
//
// Who calls it: the main sequence (runDemonstration with `interactive`), in place of the
// specified run and its final key.
//
// Each run is the main sequence's: the layout drawn afresh (the active scene and start), the
// walls marked for the viewer, the chosen fills (all four, or one panel's), in turn or raced.
// Beneath pace the console's keys hold (console_keys.h); the keys that begin another run end
// the one under way at once, its fills abandoned where they were:
//   r      the same run again          1..4  that panel's fill only, 0  all four again
//   t      the race on or off          e     the scene editor on the current scene, then a run
//   m      a new maze (each press the next of a fixed series of seeds, the same in every run)
//   [ ]    the named scene before, after (figure, square, serpentine, dots, maze, gaps)
//   y      be the fill (simulate.h) of the panel in turn: the fill that runs now (in a race the
//          first still running), at the done picture the last that ran (the chosen panel's with
//          1 to 4); its end's keys come back here: to the done picture of the run before, or, when
//          that run had not finished, a restart
//   ? F1   the key help of the mode in use, over the screen (the view's, never the screen's)
//   q Esc  the end, exit code 0
// At the end of a run the picture stays: those keys, and Enter (what the headless back end
// presses once its script is used up) quit too. A break ends the program with 255 as anywhere.
// A start given on the command line is kept for every scene where it lies; the speed and step
// mode stay as the keys left them. With tracing, each run after the first begins with the
// trace's header row again (traceBeginRun); the stats and the chart are the last run's.
#pragma once

// onlyPanel: the first run is of that panel's fill alone (--fill), 0 all four; `simulatePanel` 1 to 4:
// the console opens with be the fill of that panel's fill (--simulate).
void runConsole(bool tracing, bool race, int onlyPanel = 0, int simulatePanel = 0);
