// narrate.h - each step of the fills in one sentence: its words, the strip's narration line and
// the narration file.
//
// Who calls it: the options (narrateOpen for --narrate, narrateOnStrip for --narration and the
// console), the console (narrateBeginRun at a restart, narrateToggleStrip for its key), the
// main sequence and the console at their normal end (narrateClose); beneath them the engine,
// which hands each step's facts over as the step is complete (narration.h).
//
// A sentence names the fill, then what the step did, in the trace's coordinates, then how many
// wait: "queue: took 12,40; painted 11,40 and 12,39; 17 wait", "recursive: painted 12,40;
// depth 35", "spans: span at x 12 from y 30 to 48; 5 open". The file is an output like the
// trace (outputs.h): one line a step; a console run after the first begins after an empty line.
#pragma once

#include <string>

#include "fill_run.h"

// The sentence for one step.
std::string stepSentence(const StepFacts& step);

// Opens the narration file. "" or one line saying why not; then nothing is changed on disk.
std::string narrateOpen(const std::string& path);
// Whether the strip may show the line (shown at once when `shown`).
void narrateOnStrip(bool allowed, bool shown);
// The console's key: the strip's line shown or hidden; false where the strip has none.
bool narrateToggleStrip();
// Another run follows in the same file (the console's restart).
void narrateBeginRun();
// Completes the file; one that cannot be completed ends the run (haltOnOutputError).
void narrateClose();
// The newest sentence ("" before the first step).
const std::string& narrationNewest();
