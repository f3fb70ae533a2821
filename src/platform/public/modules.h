// modules.h - the program's parts that are loaded only when a run needs them.
//
// Who calls it: initgraph, which loads the window back end's module when a window is to open
// (display.cpp), and the chart of --plot (src/app). A library that only some runs use (SDL2 and the X11 libraries
// behind it, cairo with its fonts) lives in a module of its own, so that a headless run, or
// --version, never maps it: loading it is most of what starting the program would cost.
//
// A module is a shared object beside the executable (or in ../lib/festo from its folder, as an
// installation lays it out), found through /proc/self/exe; it is loaded once and stays loaded.
#pragma once

#include <string>

// Where a module failed to load, for the caller's choice of exit code.
enum class ModuleFailure { none, missing, noMemory, broken };

// Loads the module file `name` (e.g. "festo-window.so") the first time; its namespace-scope
// initialisers run then. Null when it cannot be had: `failure` says why and `error` is one
// line naming the module.
void* moduleLoad(const char* name, ModuleFailure& failure, std::string& error);
// The address of the C function `entry` in the module file `name` (e.g. "festo-chart.so"),
// loading it the first time. Null when it cannot be had: `failure` says why and `error` is one
// line naming the module ("festo-chart.so: cannot open shared object file: ...").
void* moduleEntry(const char* name, const char* entry, ModuleFailure& failure, std::string& error);
