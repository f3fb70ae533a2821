// composer.h - the picture the person watching sees, as a canvas of palette indices (internal
// to src/platform).
//
// The canvas is the screen with the waiting points over it (each marked pixel in the light
// variant of its colour, the last step's pixels ringed in light magenta), the content's overlay
// (a box of lines over the screen's top left corner, when handed one) and the status strip below
// or beside it: the table or the cards of the panels' rows, then the keys line, then the legend,
// all as the program handed them (ViewContent), and where room for one was reserved, the code
// pane right of the screen (ViewCode): the composer
// lays out and draws cells and strings, and knows no fill, key or caption. The screen itself is
// only read: the framebuffer never holds any of it.
// With the plain view the canvas is exactly the screen.
//
// Who calls it: viewer.cpp keeps the content here (the viewer calls of viewer.h); a back end that shows or
// records the picture opens the program's composer (programComposer) and calls composeCanvas
// before it shows a picture. While no back end has opened it, nothing is composed or kept but
// the status itself, so a headless run without a recording costs nothing. The window back end
// opens it in its own layout; a recording made headless opens it in headlessLayout; a recording
// beside a window uses the canvas the window composes (composer.open tells), taking each
// composition's changed box as it comes.
//
// Text is the 8x8 code page 437 font (font.h) scaled by a whole factor that chooseLayout picks
// so that a glyph is 16 pixels high where the canvas is shown full screen, unless that would
// cost the screen its size (then the factor is 1).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framebuffer.h"
#include "scaling.h"
#include "viewer.h"

// Everything the strip and the title say, as the program handed it (viewer.h).
struct ViewState {
    ViewContent content;
    bool cursor = false;                // viewShowCursor
    ViewRowSource rowSource = nullptr;  // viewSetRowSource
    std::array<bool, 5> staleRows{};    // by panel: content.rows[panel] is to be made afresh
};
// Makes the stale rows afresh from the row source, before the strip is drawn from them.
void refreshStaleRows(ViewState& state);

// Where the strip goes: none (the plain view: the screen alone, no marks), below the screen (and the
// code pane), beside them, under the code pane in its column, or dropped (no room for it: the
// screen with its marks and the overlay, nothing beside it).
enum class StripPlace { none, below, beside, underCode, dropped };

// Where the screen and the strip go in the canvas, and the strip's text grid.
struct CanvasLayout {
    StripPlace place = StripPlace::none;
    int fontScale = 1;          // canvas pixels per font pixel
    int columns = 0, rows = 0;  // the strip's text cells
    bool legend = true;         // the strip holds the legend (chooseLayout leaves it out where it costs;
                                // viewShowsLegend tells the program)
    int width = 0, height = 0;  // the canvas
    PixelRect screen, strip;
    // The code pane, right of the screen, when room for one was reserved (viewReserveCode): its
    // text cells, a heading row and the rows it scrolls through.
    int codeColumns = 0, codeRows = 0;
    PixelRect code;
    bool operator==(const CanvasLayout&) const = default;
};

// The canvas of the plain view: the screen alone.
CanvasLayout plainLayout(int screenW, int screenH);
// The layout that shows the screen largest in `area` (the desktop, or the room a window may
// take), the strip below the screen or beside it, with the legend unless leaving it out shows the
// screen a tenth larger or makes the text readable. `wholeScale`: the canvas is shown at a
// whole-number scale when it fits at scale 1 (a window), else at any scale (full screen).
// The screen comes first where `area` holds it: it is shown at its own size or larger. The strip's
// glyphs are `minGlyph` pixels high there where that keeps the screen within a tenth of the
// largest it can be shown at, else at the font's own size (the strip's text scale 1); and where
// even that leaves the screen under its own size, the legend is left out, then the code pane's
// room (after trying the strip under the pane), then the strip (StripPlace::dropped). An area
// smaller than the screen: the readable text first, then the larger screen. Full screen asks for
// 16 pixels, a window for 8 (the font's own size, at the window's scale 1).
CanvasLayout chooseLayout(int screenW, int screenH, PixelSize area, bool wholeScale, int minGlyph);
// The layout for a picture that no window shows (a recording made headless): as full screen on
// a 1920x1080 desktop would show it; the screen alone with the plain view.
CanvasLayout headlessLayout(int screenW, int screenH, bool plain);
// A layout with the strip at `place`, `columns` text columns wide beside the screen (below it,
// as wide as the canvas), glyphs `fontScale` times the font's size, with or without the legend.
// A code pane, when one is reserved, stands right of the screen, as high as the screen; the strip
// goes beside or below the two (under the pane: in its column, the pane as high as the screen
// leaves it; dropped: no strip, no pane).
CanvasLayout stripLayout(int screenW, int screenH, StripPlace place, int fontScale, int columns, bool legend = true);
// The scale at which a canvas of w x h is shown in `area` (see chooseLayout), as a fraction.
struct Scale {
    long num = 1, den = 1;
};
Scale fitScale(int w, int h, PixelSize area, bool wholeScale);

// One strip cell: a code page 437 character and its colour.
struct StripCell {
    std::uint8_t character = ' ';
    std::uint8_t colour = 0;
    bool operator==(const StripCell&) const = default;
};
using StripRow = std::vector<StripCell>;
// The strip's text, `width` cells a row; always stripRowCount(width, legend) rows.
std::vector<StripRow> stripText(const ViewState& view, int width, bool legend = true);
// The strip's rows at `width` cells, for the program composer's columns, keysToFit and legend.
int stripRowCount(int width, bool legend = true);
// The canvas pixels of the strip's text row `row` in `layout` (its glyphs' band, across the strip).
PixelBox stripRowBox(const CanvasLayout& layout, int row);
// A row's characters as a string (for tests and the title).
std::string stripRowString(const StripRow& row);
// The window title as handed (code page 437), in UTF-8.
std::string windowTitleText(const ViewState& view);

// What the strip shows that is redrawn as soon as it changes: all but the lazy cells
// (ViewColumn::lazy). Lazy cells alone are redrawn at most every stripIntervalUs of paced time,
// so that counts stay readable and a recording's frames do not join a step's pixel, or a race's
// turn, with the strip every time.
struct StripStates {
    std::array<ViewRow, 5> rows{};  // the lazy cells left out
    std::vector<ViewItem> keys;
    bool operator==(const StripStates&) const = default;
};
StripStates stripStatesOf(const ViewState& view);
inline constexpr std::uint64_t stripIntervalUs = 100000;
// composeCanvas's time for a caller without a clock: the strip is redrawn at every change.
inline constexpr std::uint64_t composeUntimed = UINT64_MAX;

struct Composer {
    bool open = false;
    CanvasLayout layout;
    Framebuffer canvas;  // its dirty box: what changed since a consumer last marked it clean
    ViewState view;
    bool viewChanged = true;
    bool fresh = false;  // opened and not composed yet: the first composition draws it all
    // Per screen pixel: how many marks cover it, and the colour shown while any does.
    std::vector<std::uint8_t> markCount, markColour;
    // Per screen pixel: the colour a wall's edge is shown in (composerMarkWalls), 0 for none.
    std::vector<std::uint8_t> wallEdge;
    // The last step's boxes (screen coordinates), each with the viewport it was painted in, which
    // cuts its ring.
    struct StepMark {
        PixelBox box, clip;
    };
    std::vector<StepMark> stepMarks;
    // The rings over the screen (viewMarkRing): around a box, in a colour of their own, the box's
    // pixels shown as they are.
    struct RingMark {
        PixelBox box, clip;
        std::uint8_t colour = 0;
    };
    std::vector<RingMark> rings;
    BoxSet markBox;                      // screen pixels whose marks changed since the last composition
    std::vector<StripRow> shownText;     // the strip as drawn into the canvas
    StripStates shownStates;             // the states the strip was last drawn with
    std::vector<ViewItem> shownOverlay;  // the overlay as drawn over the screen
    std::uint64_t stripDrawnUs = 0;      // paced time of that drawing
    int codeColumns = 0;                 // viewReserveCode: the code pane's width, 0 for none
    ViewCode code;                       // viewSetCode
    bool codeChanged = true;
    std::vector<StripRow> shownCode;  // the code pane as drawn into the canvas
    std::vector<std::uint8_t> shownCodeBackground;
    int codeTop = 0;  // the first code row shown (the pane scrolls to keep the focus in view)
};

// The program's one composer, which viewer.cpp and the back ends share. Made on first use and
// never destroyed (the back ends close it); read in place, since the waits look at it each step.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): see composer.cpp
extern Composer* theProgramComposer;
Composer& makeProgramComposer();
inline Composer& programComposer() { return theProgramComposer ? *theProgramComposer : makeProgramComposer(); }
// Whether the program's composer composes the pictures; one not made yet does not. For the waits,
// which ask at every step and make nothing.
inline bool programComposerOpen() { return theProgramComposer != nullptr && theProgramComposer->open; }

// Starts composing a screen of screenW x screenH in `layout`; the first composition draws all.
void composerOpen(Composer& composer, int screenW, int screenH, const CanvasLayout& layout);
// The same screen in another layout (the room it is shown in changed): the marks, the status and
// the code are kept, and the next composition draws the new canvas whole. `layout` shows the
// screen at the size it was opened with and keeps its place (marks or none) as it was.
void composerRelayout(Composer& composer, const CanvasLayout& layout);
// Stops composing and forgets the canvas and the marks; the status is kept.
void composerClose(Composer& composer);
// Whether marks are kept: open and with room for them (not the plain view).
bool composerShowsMarks(const Composer& composer);
// Marks (or unmarks) the screen pixels of box, already cut to the screen.
void composerMark(Composer& composer, const PixelBox& screenBox, int colour, bool waiting);
// Adds a box of the last step (already cut to the screen and to `clip`, its viewport), or removes
// them all; kept only while marks are.
void composerMarkStep(Composer& composer, const PixelBox& screenBox, const PixelBox& clip);
void composerClearStep(Composer& composer);
// Adds a ring around a box (already cut to the screen and to `clip`, its viewport), or removes
// them all; kept only while marks are. A ring is two pixels wide, one pixel out from the box.
void composerMarkRing(Composer& composer, const PixelBox& screenBox, const PixelBox& clip, std::uint8_t colour);
void composerClearRings(Composer& composer);
// The key help's box over the screen: its lines, the overlay's, and where the strip leaves the
// legend out, the legend below them (beside them where the screen is too low for both), so that
// what the marks mean is one key away in every layout; and where the lines are drawn, in canvas
// pixels, with the glyphs' scale: the strip's, or smaller where the lines would not fit (a cell
// of margin all round); where even the smallest glyphs are too wide for the screen, the box
// reaches over the code pane beside it.
std::vector<ViewItem> overlayLines(const CanvasLayout& layout, const ViewContent& content);
struct OverlayPlace {
    PixelBox box;
    int scale = 1;
};
OverlayPlace overlayPlace(const CanvasLayout& layout, const std::vector<ViewItem>& lines);
// The colour the last step's mark is shown in: light magenta, which no panel's paint or marks use.
inline constexpr std::uint8_t stepMarkColour = 13;
// The non-black pixels of the screen's box (already cut to the screen) are walls: those with a
// black side neighbour are shown in wallEdgeColour (viewer.h) from now on, so that walls stay
// apart from the paint of their own colour and from the waiting points. Kept, like the marks, only while marks
// are (not in the plain view); the screen itself is only read.
void composerMarkWalls(Composer& composer, const Framebuffer& screen, const PixelBox& screenBox);
// What one composition changed, in canvas pixels: the screen's region and the strip's apart, so
// that a step's pixel and a count in the strip do not make one box of most of the canvas.
struct CanvasChange {
    // The screen's region in parts, where its changes lie apart (a race's panels): what a back
    // end draws.
    BoxSet screenParts;
    PixelBox strip, code;
    PixelBox screen() const { return screenParts.bounds(); }  // the box around the parts
    PixelBox bounds() const;                                  // all of it in one box
};
// Brings the canvas up to date: the screen's changed box (then marked clean), the marks that
// changed, the strip cells whose text changed. Returns what it changed (also added to the
// canvas's dirty box); the first composition changes all of it (one screen part). `nowUs` is the
// paced clock (clockUs): a strip whose states are as drawn and that was drawn less than
// stripIntervalUs before waits for a later composition (the view stays changed until then).
CanvasChange composeCanvas(Composer& composer, Framebuffer& screen, std::uint64_t nowUs = composeUntimed);
// Whether composeCanvas has something to do.
bool composerPending(const Composer& composer, const Framebuffer& screen);
