// code_view.h - the running fill's own source beside the screen, the line of its last call
// highlighted and, for a recursive fill, its nesting depth above it.
//
// Who calls it: the program's configuration (codeViewConfigure, before graphics opens: the pane
// is laid out with the screen), a key that shows or hides it (codeViewToggle), the scene editor
// (codeViewForget); beneath the
// fills, the progress record: at each step before its wait while the code is shown
// (codeViewAtWait, from pace's progressStepBegins), as a fill ends (codeViewRunEnds) and as a run
// is given up (codeViewRunGivenUp), so that the pane never points at a run that is gone. The text
// is the fill's file as compiled (fill_sources.h); the lines come from the calls themselves (the
// containers' observer, container_observer.h, and the run's last wait), so the fills carry no code
// for it. Nothing is formatted while the code is not shown, and nothing of it reaches the
// screen, the screenshot or the trace: the viewer composes the pane beside the screen.
//
// One fill's code is shown at a time: the first run that waits while the pane is empty keeps it
// until that run ends (in a race, panel 1's fill, then the next still running).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fill_run.h"
#include "fill_sources.h"
#include "viewer.h"

// The pane's width in text cells: a line number, the wait's mark, then the code, wrapped.
constexpr int codePaneColumns = 38;

// Room for the pane beside the screen when `reserve` (or `shown`), and whether the code is shown
// from the first wait on. Before graphics opens.
void codeViewConfigure(bool shown, bool reserve);
// Shows or hides the code; a pane that had no room reserved stays away.
void codeViewToggle();
bool codeViewShown();

// Before the wait of a step while the code is shown: the viewer is told where the fill is. At a
// small step (FillRun::heldAt) the call it holds the fill before is lit; while small steps are
// taken, at a wait it is the wait's line. In the console, while the fill is held at every step
// (step mode, small steps), the pane lists the open calls of a recursive fill or the points its
// container holds.
void codeViewAtWait(const FillRun& run);
// Whether the run's file is known: it has waited once, and the place of its wait is a fill's file.
bool codeViewKnowsFile(const FillRun& run);
// The open calls (innermost first) or the held points (in the order they leave) of `run`, as the
// pane lists them: at most `shown` calls, or the first and last `shown` points, and how many more.
std::vector<std::string> codeViewNotes(const FillRun& run, int shown);
// The run's fill has ended: the pane goes to the next run that waits.
void codeViewRunEnds(const FillRun& run);
// The run was given up in the middle (a console key stopped its schedule) and its record goes
// away: the pane keeps showing where that fill stopped, and goes to the next run that waits.
void codeViewRunGivenUp(const FillRun& run);
// No fill runs now (the scene editor): the pane is blank until the next run waits, and shown
// again by its key it stays blank too.
void codeViewForget();

// Where the shown fill is, as the pane was last told.
struct CodeFocus {
    const EmbeddedFile* file = nullptr;
    int callLine = 0;                     // the last call other than pace, 1-based (0: none in this file)
    int waitLine = 0;                     // the pace that waits
    long depth = -1;                      // the nesting depth of a recursive fill, else -1
    const char* operation = nullptr;      // at a small step, the call it holds the fill before ("pace" at a wait)
    std::vector<std::string> notes = {};  // rows above the code: the open calls or the held points
    bool operator==(const CodeFocus&) const = default;
};
CodeFocus codeViewFocus();
// The pane shows `focus` again, as a fill that ended there left it (the console's editor left
// without a run: the run before is shown as it ended), or blank for none; shown again by its
// key, it stays so until a fill waits.
void codeViewShowAgain(const CodeFocus& focus);

// The embedded file whose name ends `path` (a std::source_location's file name), or null.
const EmbeddedFile* fillSourceAt(std::string_view path);
// What the pane shows for `focus`: the heading (the file, the depth), then the file's lines
// wrapped at `columns` cells, the call's line highlighted and the wait's line marked.
ViewCode codeViewOf(const CodeFocus& focus, int columns);

// The state the code view keeps between waits, in the engine's one schedule record (scheduler.cpp).
struct CodeBoard {
    bool reserved = false;
    const FillRun* run = nullptr;    // whose code is shown
    const char* waitFile = nullptr;  // the file name last resolved, and its file
    const EmbeddedFile* file = nullptr;
    CodeFocus told;  // as last handed to the viewer
};
CodeBoard& codeBoard();
