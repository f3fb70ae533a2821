// simulate.h - be the fill (--simulate FILL, the console's y): the student paints the cells of a
// small grid in the order that one fill would, and every answer is checked against that fill's own
// order.
//
// Who calls it: the command line (simulateParse: either of a fill's two names), the main sequence
// (runSimulation in place of the fills, with --simulate) and the console (y, and --simulate with
// --interactive). The tests call simulateOrder and the grid's measures.
//
// The grid is the same whatever --scene and --size say: simulateColumns x simulateRows cells with
// walls and a fixed start. Its order comes from running the chosen fill itself (src/fill, as it is)
// unseen, without waits, on the grid drawn one pixel a cell in the fill's panel colour (with a wall
// three pixels thick around it, where the span fill's looks beyond the border land), its painted pixels read
// back from the screen after each paint. Then the screen is the simulation's own: the grid drawn
// magnified, the cells as the student painted them, the cursor, a wrong answer's cross beside the
// right answer's ring, all through the graphics calls; the keys line, the title, the hint and the
// score are the viewer's words over and beside it (viewer.h), never in the framebuffer.
//
// Answers: a left click on a cell, or the arrow keys and Enter; for the span fill a click anywhere
// on the next span's band (its three columns, from its top row to its bottom row) picks it. A wrong
// answer is crossed and the right one ringed and painted, and the run goes on from there. h shows
// what the fill holds before the next answer (the queue's or the stack's points, the open calls),
// as the code pane lists them; ? the keys; Esc ends early. At the end a box gives the score (right
// of asked), the first answer that went wrong, and r replays the true order animated; any other
// key (Enter, Esc) leaves.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fill_run.h"
#include "viewer.h"

inline constexpr int simulateColumns = 20, simulateRows = 14;
// '#' wall, '.' open; the start is an open cell.
inline constexpr std::array<std::string_view, simulateRows> simulateGrid = {
    "####################", "#........#.........#", "#........#.........#", "#..####..#..#####..#",
    "#..#.....#......#..#", "#..#.....#......#..#", "#..#.....#..##..#..#", "#..#######..#...#..#",
    "#...........#......#", "#.#.#.#.....#......#", "#...........######.#", "#..##..............#",
    "#..##..............#", "####################"};
inline constexpr int simulateStartX = 7, simulateStartY = 11;
// The wall around the grid in the unseen run: the span fill looks lineThickness columns aside.
inline constexpr int simulateMargin = 3;
// The most points or calls the hint lists at each end.
inline constexpr int simulateHintShown = 4;

// The panel (1 to 4) of the fill named `text` (its short name or its code name), or the reason.
std::string simulateParse(const std::string& text, int& panel);

// One answer of the fill's order: what one plot or one drawColumn painted, in grid cells.
struct SimulateAnswer {
    int x = 0, y = 0;         // the pixel; for a span its centre column and the row scanned from
    int top = 0, bottom = 0;  // a span's rows (a pixel: y and y)
    bool span = false;
    std::vector<int> cells;         // the grid cells it covers (y * simulateColumns + x), cut to the grid
    std::vector<std::string> held;  // what the fill held as it painted it, as the code pane lists it
    bool operator==(const SimulateAnswer&) const = default;
};

// The fill's whole order on the grid, and what the unseen run counted.
struct SimulateOrder {
    std::vector<SimulateAnswer> answers;
    PixelCounts counts;
    long peak = 0;
};

// The grid one pixel a cell in fillColour (the active panel's), with the wall around it, at the
// screen's top left corner; the viewport then the grid's cells alone, so that the fill's points are
// the grid's cells (its looks beyond the grid read the wall around it, outside the viewport).
void simulateDrawSmallGrid();

// Runs panel's fill unseen on the grid (graphics open): the screen is cleared first and left
// cleared. The order of its paints and, before each, what it held.
SimulateOrder simulateOrder(int panel);

// Whether an answer at grid cell (x, y) is the answer `want`: its pixel, or a cell of its span's band.
bool simulateAccepts(const SimulateAnswer& want, int x, int y);

// The magnified grid on a screen of width x height: a cell's side in screen pixels and the grid's
// top left corner.
struct SimulateGeometry {
    int cell = 0, left = 0, top = 0;
};
SimulateGeometry simulateGeometry(int width, int height);

// The student's score: answers asked, right, the first wrong one (1-based; 0: none).
struct SimulateScore {
    int panel = 0;
    long asked = 0, right = 0, firstWrong = 0;
};

// The whole session on `panel`'s fill (graphics open): the screen drawn afresh as the simulation's,
// answers until the last (or Esc), the end box, replays with r until another key. Its score and the
// unseen run's counts go to --stats. `console`: the key help names the console's way back.
SimulateScore runSimulation(int panel, bool console);

// The keys lines the strip must have room for while simulating (before graphics opens).
std::vector<std::vector<ViewItem>> simulateKeysToFit();
