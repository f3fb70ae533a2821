// key_help.h - the keys in the program's words: the keys line of the status strip (what each key
// does while the fills run, the end, the scene editor's buttons), and the console's key help,
// every key of the mode in use.
//
// Who calls it: setupScreen, which hands the keys line's words to the viewer (viewBeginWords,
// panel_status.h) before graphics opens; the console (console.h), which shows consoleHelp over
// the screen (viewSetOverlay) while the help is asked for.
#pragma once

#include <vector>

#include "panel_status.h"

KeyWords keyHelp();

// The console's modes, each with keys of its own.
enum class ConsoleMode { running, paused, stepping, done, editing };
// The help box's lines: a heading naming the mode, then a line a key (or group of keys).
std::vector<ViewItem> consoleHelp(ConsoleMode mode);
