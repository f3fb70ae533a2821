// run_context.cpp - the marks of the waiting points, and the current run before the fill engine
// installs its own.
#include "run_context.h"

#include "viewer.h"

namespace {
// Where the containers count while no fill engine runs them (a program of the containers
// alone): the fill engine points currentRun at its own record as the program starts.
RunContext withoutFillEngine;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): before any run
}  // namespace

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one current run
RunContext* currentRun = &withoutFillEngine;

void markWaiting(const WaitingPoints& waiting, Point p, bool on) { viewMarkWaiting(p.x, p.y, waiting.colour, on); }
