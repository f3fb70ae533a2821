// layout.h - the screen layout: graphics opened once, a white frame around the screen, the
// main title, and four panels (one per screen quarter) with frame, title and figure (or the
// scene that --scene chose, scene.h).
//
// Who calls it: the main sequence, setupScreen once first thing and activatePanel before each
// fill. The fills see their panel only through what activatePanel leaves behind: the current
// colour, the clipped viewport, fillColour and lineThickness.
//
// Every measure follows getmaxx, getmaxy and textheight(" "), so the layout fits whatever size
// the screen was opened at. The table and the measures are written once by setupScreen and
// only read afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// One screen quarter: absolute, inclusive corners; a code page 437 title of up to 255 bytes;
// the palette index of its frame, title, figure and fill.
struct Panel {
    std::int16_t x1, y1, x2, y2;
    std::string title;
    std::uint16_t colour;
};

constexpr std::size_t maxTitleLength = 255;
constexpr const char* driverDirectory = "C:\\LANGS\\QZ\\BGI";
constexpr const char* mainTitle = "Fest\x93 program";

// panels[1] to panels[4]: top left, top right, bottom left, bottom right. panels[0] is unused,
// so that the index is the panel's number everywhere.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): named program-wide
extern std::array<Panel, 5> panels;

extern std::int16_t maxX, maxY;        // largest x and y of the screen
extern std::int16_t midX, midY;        // maxX div 2 - 4, maxY div 2 - the blank's height
extern std::int16_t originX, originY;  // top-left corner of the screen frame: (0, 0)
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Opens graphics and draws the whole layout; leaves panel 4 active. If graphics cannot be
// opened, the graphics layer ends the program at setbkcolor (exit code 1).
void setupScreen();
// With graphics open: the whole layout drawn again, as setupScreen drew it (the active scene's
// walls included), over whatever the screen held. Leaves panel 4 active.
void redrawScreen();

// The panel table of a screen whose largest x and y are screenMaxX and screenMaxY, with a blank
// blankHeight pixels high: what setupScreen lays out, computed without graphics, so that the
// command line can be checked against the panels before anything is drawn.
std::array<Panel, 5> panelTableFor(int screenMaxX, int screenMaxY, int blankHeight);

// Makes the panel the target of all later drawing: its colour current and in fillColour, its
// rectangle the clipped viewport, lineThickness read back from the line settings.
void activatePanel(const Panel& panel);
