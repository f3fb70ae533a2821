// process.h - the process-wide set-up behind startProgram (internal to src/platform).
//
// Who calls it: both back ends (breakSignalled, in every poll), initgraph (MemoryMayThrow),
// runtime.cpp (runtimePlace, for the runtime error of a failed allocation).
#pragma once

#include <new>

// True once SIGINT, SIGTERM or SIGHUP has arrived; stays true.
bool breakSignalled();

// The place named when an allocation fails (setRuntimePlace); "startProgram" at first.
const char* runtimePlace();

// While one lives, a failed allocation throws std::bad_alloc instead of ending the run, so
// that its owner can take a path of its own (initgraph: the screen cannot be opened).
class MemoryMayThrow {
public:
    MemoryMayThrow() : previous_(std::set_new_handler(nullptr)) {}
    ~MemoryMayThrow() { std::set_new_handler(previous_); }
    MemoryMayThrow(const MemoryMayThrow&) = delete;
    MemoryMayThrow& operator=(const MemoryMayThrow&) = delete;

private:
    std::new_handler previous_;
};
