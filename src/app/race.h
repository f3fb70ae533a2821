// race.h - the four fills as lanes of the fill engine's scheduler (scheduler.h), one per panel.
//
// Who calls it: the main sequence (runFills, demo.h, and with --race raceFills). Before each
// turn of a lane its panel is activated: colour, viewport, fillColour and lineThickness are
// those of the fill that steps, and the viewer is told which panel runs. Each lane chooses its
// seed, announces its panel to the trace (with tracing on) and to its progress record, and
// fills. Both leave panel 4 active.
//
// raceFills: the four fills at the same time, interleaved by their own clocks. Step k of every
// panel happens as long after the start as in a run of that fill alone at the same speed, and
// each panel finishes at its own time. A key waiting is read by the fill that steps next,
// after its own wait, by the usual rules; a pause holds every fill; step mode and the speed
// are the race's. The trace's rows come in the race's time order.
#pragma once

// The lanes one after another, in panel order: each fill starts when the one before returns.
void runLanesInTurn(bool tracing);
void raceFills(bool tracing);

// The console's runs: the fills of the panels chosen (`onlyPanel` 1 to 4, or 0 for all four),
// in turn or as a race. The other panels' fills stay not started. False when a key stopped the
// run in the middle (laneStopSchedule): the fills are abandoned where they were, their panels
// keep the counts they had.
bool runChosenFills(bool tracing, bool race, int onlyPanel);
