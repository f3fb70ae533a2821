// process.h - the process-wide set-up behind startProgram (program_start.h), internal to
// src/platform/system.
//
// Who calls it: both back ends and the waits of services.cpp (breakSignalled, in every poll),
// output_file.cpp (breakSignalled: a write blocked on a stream gives up at a break), the view's
// long passes over a whole screen (haltAtBreakSignal, zeroFill), the program's end
// (endUnderWay).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// True once SIGINT, SIGTERM or SIGHUP has arrived; stays true.
bool breakSignalled();
// The time before which the waits are quiet (services.cpp): a break signal's handler sets it
// to 0, and so does expireQuietWaits, so that the next wait takes the path that looks at the
// signal, the keys and the composer. Null (the default): nothing to expire.
void expireQuietWaitsAtBreak(std::atomic<std::uint64_t>* quietUntil);
void expireQuietWaits();
// Ends the run as a break at a key read does (exit 255) once a break signal has arrived. For
// work that no wait or key read interrupts and that takes tens of milliseconds on a large
// screen: it looks every few milliseconds, so that a signal is taken at once there too.
void haltAtBreakSignal();
// From now on haltAtBreakSignal ends nothing: the program's end is under way and finishes the
// outputs itself, so a break that comes (or came) meanwhile must not start a second end that
// would give them up. Called first thing by the program's end.
void endUnderWay();
// Makes `bytes` hold n zero bytes, 4 MiB at a time with haltAtBreakSignal between them (so a
// buffer of 4 MiB or less never ends the run): the first touch of fresh memory costs a page
// fault per 4 KiB, about a millisecond a MiB here, and a large screen's buffers are hundreds of
// MiB.
void zeroFill(std::vector<std::uint8_t>& bytes, std::size_t n);
// Asks the kernel for huge pages (2 MiB) for the whole 2 MiB pieces of [start, start + bytes):
// a large buffer then costs a page fault per 2 MiB instead of per 4 KiB, when it is first
// touched and when it is given back. Only advice: without huge pages nothing changes.
void adviseHugePages(void* start, std::size_t bytes);

// The place named when an allocation fails (setRuntimePlace); "startProgram" at first. Read by
// the new-handler that startProgram installs.
const char* runtimePlace();
