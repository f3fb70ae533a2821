// viewer.h - what the person watching is shown besides the screen: the status strip, the
// waiting points, the window title.
//
// The screen (the framebuffer) holds exactly the demonstration's picture; getpixel, the fills
// and the screenshot see nothing else. Everything here is composed by the back end over the
// screen (the waiting points, in the light variant of a panel's colour) or beside it (the
// status strip below the screen, the window title), and recorded with it where a recording is
// asked for. With the plain view (ScreenOptions::plain, --plain) none of it is shown.
//
// Who calls it: the fill engine (each fill's state and counts, its waiting points, the speed)
// and the main sequence (which panel is active, the end). The calls are cheap when nothing is
// shown: a headless run without a recording keeps nothing.
#pragma once

#include <cstdint>

// How far a panel's fill is.
enum class FillState { waiting, running, paused, done };

// One panel's line in the status strip.
struct PanelStatus {
    const char* shortName = "";  // "recursive", "queue", "stack", "spans"
    FillState state = FillState::waiting;
    long steps = 0;    // pace calls of this fill
    long painted = 0;  // pixels painted; spans drawn for the span fill
    long reads = 0;    // isFillable calls
    long waiting = 0;  // points waiting now: queue or stack size, nesting depth, open spans
    long peakWaiting = 0;
    double pacedMs = 0;              // this fill's paced time so far
    const char* name = "";           // "fillByQueue": the window title's name (shortName when empty)
    int colour = -1;                 // the panel's palette index, its name shown in the light variant; -1: white
    const char* paintedUnit = "px";  // the unit of `painted`: "px", "spans"
};

// Shows a panel's status as given (panels are numbered 1 to 4). The program gives it in its
// fill's words (viewSetPanel, src/fill/panel_status.h).
void viewShowPanel(int panel, const PanelStatus& status);
// The panel whose fill runs now (0: none); the window title names it and its state.
void viewSetActivePanel(int panel);
// The speed factor as shown: "1/8" ... "64", "max"; and whether step mode is on.
void viewSetSpeed(const char* factor, bool stepMode);
// All fills are done: the strip says "done: press a key to leave".
void viewSetFinished();
// The scene editor runs (--edit): the strip shows `help` (what the buttons do, the start)
// instead of the fills' lines, and a full-screen window shows the mouse cursor. The text is
// copied.
void viewSetEditing(bool editing, const char* help = "");
bool viewIsEditing();

// Marks or unmarks a waiting point, in the active viewport's coordinates (cut to it), shown in
// the light variant of `colour` (a palette index 0..15) while marked. A span fill's open span
// marks its whole band (x1..x2, y1..y2, inclusive).
void viewMarkWaiting(int x, int y, int colour, bool waiting);
void viewMarkWaitingBand(int x1, int y1, int x2, int y2, int colour, bool waiting);
// Whether marks are kept at all (false headless without a recording, or with the plain view):
// a fill may skip the calls when this is false.
bool viewShowsWaiting();

// The light variant of a palette colour: 1 blue -> 9, 2 green -> 10, 4 red -> 12, and so on;
// yellow (14) and the light colours themselves have none lighter and show as white (15).
int lightVariant(int colour);

// The colour that palette index `index` (0..15) is shown in, 8 bits a component.
struct PaletteColour {
    std::uint8_t red, green, blue;
};
PaletteColour paletteColour(int index);
