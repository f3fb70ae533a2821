// viewer.h - what the person watching is shown besides the screen: the status strip, the
// waiting points, the window title.
//
// The screen (the framebuffer) holds exactly the demonstration's picture; getpixel, the fills
// and the screenshot see nothing else. Everything here is composed by the back end over the
// screen (the waiting points, in the light variant of a panel's colour) or beside it (the
// status strip below the screen, the window title), and recorded with it where a recording is
// asked for. With the plain view (ScreenOptions::plain, --plain) none of it is shown.
//
// Who calls it: the fill engine's status words (src/fill/panel_status.cpp), which formats what
// the strip and the title say, and the fills (their waiting points). The platform lays out and
// draws what it is handed: it knows no fill, key or caption. The calls are cheap when nothing
// is shown: a headless run without a recording keeps no marks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A run of code page 437 text in one palette colour (0..15).
struct ViewText {
    std::string text;
    std::uint8_t colour = 15;
    bool operator==(const ViewText&) const = default;
};
// One item of a line that wraps between items, never inside one: its parts.
using ViewItem = std::vector<ViewText>;

// A column of the panels' table: its header, its width in cells (the space before the next
// column included), whether its cells are right-aligned, and whether they are lazy: a change of
// lazy cells alone (their text or colour: counts, a mark that moves at every step or turn) is
// redrawn at most every 100 ms of paced time, any other change at once.
struct ViewColumn {
    ViewText header;
    int width = 0;
    bool right = false;
    bool lazy = false;
    bool operator==(const ViewColumn&) const = default;
};

// One panel's row of the table: a cell per column, and the colour of its card's labels (the
// column headers, where the strip is too narrow for the table).
struct ViewRow {
    std::vector<ViewText> cells;
    std::uint8_t labelColour = 15;
    bool operator==(const ViewRow&) const = default;
};

// Everything the strip and the window title say, in the program's words. The strip shows the
// table (a header row, then a row per panel) where it fits, else a card per panel: the first two
// cells on its first line, then each further column's header and cell a line; below it the keys
// line. Its rows are as many as the table or the cards need plus the most that any line of
// keysToFit takes, whatever the state, so the columns and keysToFit are given before graphics
// opens and stay.
struct ViewContent {
    std::vector<ViewColumn> columns;
    std::vector<std::vector<ViewItem>> keysToFit;  // every keys line the strip must have room for
    std::array<ViewRow, 5> rows{};                 // by panel number, 1 to 4
    std::vector<ViewItem> keys;                    // the keys line now
    std::string title;                             // the window title, code page 437
    // Where the run is, in one word for a page to show: running, paused, stepping (step mode),
    // editing, done (the final key is awaited).
    std::string phase = "running";
    bool operator==(const ViewContent&) const = default;
};

// The whole content, or one panel's row (1 to 4) of it.
void viewSetContent(const ViewContent& content);
void viewSetRow(int panel, const ViewRow& row);
// Whether a full-screen window shows the mouse cursor (while the scene editor runs).
void viewShowCursor(bool shown);
bool viewCursorShown();

// Marks or unmarks a waiting point, in the active viewport's coordinates (cut to it), shown in
// the light variant of `colour` (a palette index 0..15) while marked. A span fill's open span
// marks its whole band (x1..x2, y1..y2, inclusive).
void viewMarkWaiting(int x, int y, int colour, bool waiting);
void viewMarkWaitingBand(int x1, int y1, int x2, int y2, int colour, bool waiting);
// The walls are what is on screen now: the non-black pixels of the box (active viewport
// coordinates, cut to it) are shown from now on with their edges (those beside a black pixel)
// in the light variant of their colour, so that a wall and the paint of its colour can be told
// apart. The screen itself is unchanged. Called once per panel before the fills; like the
// marks, nothing is kept in the plain view or headless without a recording.
void viewMarkWalls(int x1, int y1, int x2, int y2);
// Whether marks are kept at all (false headless without a recording, or with the plain view):
// a fill may skip the calls when this is false.
bool viewShowsWaiting();
// Whether anything shows the viewer's content (a window, or a recording, has opened the
// picture): while nothing does, its words need not be made at all.
bool viewShown();

// The light variant of a palette colour: 1 blue -> 9, 2 green -> 10, 4 red -> 12, and so on;
// yellow (14) and the light colours themselves have none lighter and show as white (15).
int lightVariant(int colour);

// The colour that palette index `index` (0..15) is shown in, 8 bits a component.
struct PaletteColour {
    std::uint8_t red, green, blue;
};
PaletteColour paletteColour(int index);
