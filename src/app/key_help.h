// key_help.h - the keys line of the status strip, in the program's words: what each key does
// while the fills run, the end, the scene editor's buttons.
//
// Who calls it: setupScreen, which hands them to the viewer's words (viewBeginWords,
// panel_status.h) before graphics opens.
#pragma once

#include "panel_status.h"

KeyWords keyHelp();
