// viewer.h - what the person watching is shown besides the screen: the status strip, the
// waiting points, the window title, the code pane.
//
// The screen (the framebuffer) holds exactly the demonstration's picture; getpixel, the fills
// and the screenshot see nothing else. Everything here is composed by the back end over the
// screen (the waiting points, in the light variant of a panel's colour) or beside it (the
// status strip below the screen, the code pane right of it, the window title), and recorded
// with it where a recording is asked for. With the plain view (ScreenOptions::plain, --plain)
// none of it is shown.
//
// Who calls it: the fill engine's status words (src/fill/panel_status.cpp), which formats what
// the strip and the title say, its code view (src/fill/code_view.cpp, the pane's rows), and the
// fills (their waiting points). The platform lays out and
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
// line, then the legend, each of its lines from a row of its own (all of them wrap between items
// like the keys). Its rows are as many as the table or the cards need plus the most that any line
// of keysToFit takes, whatever the state, plus the legend's, so the columns, keysToFit and the
// legend are given before graphics opens and stay.
struct ViewContent {
    std::vector<ViewColumn> columns;
    std::vector<std::vector<ViewItem>> keysToFit;  // every keys line the strip must have room for
    std::array<ViewRow, 5> rows{};                 // by panel number, 1 to 4
    std::vector<ViewItem> keys;                    // the keys line now
    // A line of the program's between the keys and the legend, in rows of its own: as many as
    // the longest line it may take (narrationToFit) needs; none when that is empty.
    std::vector<ViewItem> narrationToFit;
    std::vector<ViewItem> narration;            // the line now (at most narrationToFit's rows)
    std::vector<std::vector<ViewItem>> legend;  // below the keys: what the marks and names mean
    std::string title;                          // the window title, code page 437
    // Lines shown in a box over the screen's top left corner (none: no box), one item a line,
    // cut at the screen's edges; never in the plain view. Where the strip has no room for the
    // legend, the box carries it after the lines. The screen itself is unchanged.
    std::vector<ViewItem> overlay;
    // Where the run is, in one word for a page to show: running, paused, stepping (step mode),
    // editing, done (the final key is awaited), simulating (the student is the fill), simulated
    // (the student's score, awaiting a replay or leave).
    std::string phase = "running";
    bool operator==(const ViewContent&) const = default;
};

// The code pane beside the screen: a heading row, then rows of text that the pane scrolls
// through so that the `focus` row shows; each row's background fills the pane's width (0:
// black). The program lays the rows out at the pane's width (viewReserveCode).
struct ViewCodeRow {
    ViewItem parts;
    std::uint8_t background = 0;
    bool operator==(const ViewCodeRow&) const = default;
};
struct ViewCode {
    ViewItem heading;
    std::vector<ViewCodeRow> rows;
    int focus = 0;
    bool operator==(const ViewCode&) const = default;
};

// Before graphics opens: room for a code pane `columns` cells wide beside the screen (0: none),
// laid out with the strip whenever the strip is (not in the plain view).
void viewReserveCode(int columns);
// The pane's content, or its heading alone; shown while the pane has room (viewShowsCode).
void viewSetCode(const ViewCode& code);
void viewSetCodeHeading(const ViewItem& heading);
// Whether a back end composes a code pane: open, with room for one.
bool viewShowsCode();
// Whether a back end composes the strip's legend: open, with a strip that has room for it (a small
// display leaves it out, or the whole strip: then whatever must stay reachable goes elsewhere,
// e.g. into the overlay).
bool viewShowsLegend();

// The whole content, or one panel's row (1 to 4) of it.
void viewSetContent(const ViewContent& content);
void viewSetRow(int panel, const ViewRow& row);
// Rows made only when the strip is drawn: a paced fill's counts change at every step, and the
// strip shows them a few times a second. viewRowStale(panel) says that the source, given once,
// would now make a different row for that panel; the composer asks it when it draws the strip.
// A row from the source differs from the one it replaces in lazy cells only; a change to any
// other cell comes by viewSetRow or viewSetContent, which shows at once.
using ViewRowSource = ViewRow (*)(int panel);
void viewSetRowSource(ViewRowSource source);
void viewRowStale(int panel);
// The window title alone (ViewContent::title).
void viewSetTitle(const std::string& title);
// Whether a full-screen window shows the mouse cursor (while the scene editor runs).
void viewShowCursor(bool shown);
bool viewCursorShown();

// Marks or unmarks a waiting point, in the active viewport's coordinates (cut to it), shown in
// the light variant of `colour` (a palette index 0..15) while marked. A span fill's open span
// marks its whole band (x1..x2, y1..y2, inclusive).
void viewMarkWaiting(int x, int y, int colour, bool waiting);
void viewMarkWaitingBand(int x1, int y1, int x2, int y2, int colour, bool waiting);
// The colour the walls' edges are shown in: dark grey, a mark of their own, which no waiting
// point (each in a light variant) and no step's mark takes.
inline constexpr std::uint8_t wallEdgeColour = 8;
// The walls are what is on screen now: the non-black pixels of the box (active viewport
// coordinates, cut to it) are shown from now on with their edges (those beside a black pixel)
// in wallEdgeColour, so that a wall and the paint of its colour can be told apart, and a wall's
// outline from the points waiting beside it. The screen itself is unchanged. Called once per panel before the fills; like the
// marks, nothing is kept in the plain view or headless without a recording.
void viewMarkWalls(int x1, int y1, int x2, int y2);
// The pixels or the band that the last step painted (active viewport coordinates, cut to it):
// shown in light magenta with a ring around them, over everything else, until viewClearStep.
// Each call adds one box (a step that paints several pixels adds each).
void viewMarkStep(int x1, int y1, int x2, int y2);
void viewClearStep();
// A ring in palette colour `colour` (0..15) around the box (active viewport coordinates, cut to
// it): two pixels wide, one pixel out from the box, whose own pixels show as they are; over
// everything else until viewClearRings (a cursor, an answer and the one it is checked against).
void viewMarkRing(int x1, int y1, int x2, int y2, int colour);
void viewClearRings();
// Every mark and every wall's edge is taken away: a screen drawn afresh starts with none.
void viewClearMarks();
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
