// key_help.h - the keys in the program's words: the keys line of the status strip (each mode's
// name, running, paused, stepping, editing, done, and the keys that work in it), and the
// console's key help, every key of the mode in use.
//
// Who calls it: setupScreen, which hands the keys line's words to the viewer (viewBeginWords,
// panel_status.h) before graphics opens; the console (console.h), which shows consoleHelp over
// the screen (viewSetOverlay) while the help is asked for.
#pragma once

#include <vector>

#include "panel_status.h"

// The keys line's words; `console`: the console's keys (--interactive), mode by mode.
KeyWords keyHelp(bool console = false);

// The console's modes, each with keys of its own.
enum class ConsoleMode { running, paused, stepping, done, editing };
// The help box's lines: a heading naming the mode, then a line a key (or group of keys).
std::vector<ViewItem> consoleHelp(ConsoleMode mode);
