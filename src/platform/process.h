// process.h - the process-wide set-up behind startProgram (internal to src/platform).
//
// Who calls it: both back ends (breakSignalled, in every poll), runtime.cpp (runtimePlace,
// for the runtime error of a failed allocation).
#pragma once

// True once SIGINT, SIGTERM or SIGHUP has arrived; stays true.
bool breakSignalled();

// The place named when an allocation fails (setRuntimePlace); "startProgram" at first.
const char* runtimePlace();
