// narration.h - each step of the fills told as facts, for the program to put into words.
//
// Who calls it: the program (narrationSetListener when a step's sentence is wanted: on the
// strip, in a narration file); beneath the fills, the trace's row calls (each paint), the
// containers' observer (each point taken out) and the progress record (a step's wait begins, a
// panel's fill ends), which hand what they see to narrationNote* and narrationStepEnds.
//
// A step is what a fill does between two of its waits, numbered as the trace numbers its rows:
// its facts are complete as the next step's wait begins, or as the panel's fill ends, and are
// handed over then, once. Without a listener nothing is noted, and the fills pay nothing more
// than the trace's one compare.
#pragma once

#include "fill_run.h"
#include "point.h"

using NarrationListener = void (*)(const StepFacts& step);

// Sets the listener (null: nobody listens) for the runs that begin a panel from now on: the
// progress record's watcher tells it (progress.h).
void narrationSetListener(NarrationListener listener);
bool narrationWanted();

// What the current run's step did: a painted pixel, a drawn span, a point taken out.
void narrationNotePixel(int x, int y);
void narrationNoteSpan(int x, int y, int top, int bottom);
void narrationNoteTaken(Point p);
// The run's step is complete: its facts go to the listener, if it did anything.
void narrationStepEnds(FillRun& run);
// The containers' observer while narrating: the viewer's marks as before, and each point taken.
void narrationPointMoved(Point p, bool entered);
