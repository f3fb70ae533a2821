// process.h - the process-wide set-up behind startProgram (program_start.h), internal to
// src/platform/system.
//
// Who calls it: both back ends and the waits of services.cpp (breakSignalled, in every poll),
// output_file.cpp (breakSignalled: a write blocked on a stream gives up at a break).
#pragma once

// True once SIGINT, SIGTERM or SIGHUP has arrived; stays true.
bool breakSignalled();

// The place named when an allocation fails (setRuntimePlace); "startProgram" at first. Read by
// the new-handler that startProgram installs.
const char* runtimePlace();
