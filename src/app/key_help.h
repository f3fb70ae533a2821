// key_help.h - the keys line of the status strip, in the program's words: each mode's name
// (running, paused, stepping, editing, done) and the keys that work in it.
//
// Who calls it: setupScreen, which hands them to the viewer's words (viewBeginWords,
// panel_status.h) before graphics opens. A caller that gives keys more meanings adds them to the
// modes' lists (KeyWords::modeKeys) before handing them over.
#pragma once

#include "panel_status.h"

KeyWords keyHelp();
