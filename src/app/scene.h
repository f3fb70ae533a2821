// scene.h - what each panel holds for its fill: the figure, or a scene chosen with --scene, and
// where the fills start (--start).
//
// Who calls it: the command line (sceneParse and startParse while parsing, sceneLoad before
// anything is drawn), setupScreen (drawScene, once per panel after its frame and title, in the
// panel's colour) and the main sequence (startOption, in place of the seed rule).
//
// Geometry, in a panel's viewport coordinates, W and H the far corner of its frame (x2 - x1 - 4,
// y2 - y1 - 4): the frame's open inside is columns 2 to W - 2 and rows 2 to H - 2, and the
// title covers rows 3 to 10. A scene covers its area, columns 3 to W - 2 and rows 11 to H - 2:
// below the title, and one column in from the frame's left side, which the viewport cuts to two
// pixels (its third lies left of the viewport). Every scene but the default figure run makes
// column 2 wall as well, from row 2 to row H - 2, so that the frame is three pixels thick on
// every side and the span fill's sideways look (3 pixels) never lands outside the panel.
// A scene only adds wall pixels, so it never opens the frame or touches the title.
//
// The patterned scenes (serpentine, maze, gaps) are one pattern of cells, the same in all four
// panels: cells one pixel, two apart, laid out around each panel's default start so that the
// start is a cell, as many as fit in the smallest panel; the rest of the area is wall. The dots
// lie at odd offsets from each panel's default start in both directions, so it is open too.
// The maze comes from std::mt19937 with a choice of its own (pick), not from the standard
// distributions, whose results differ between standard libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout.h"

enum class SceneKind { figure, square, serpentine, dots, maze, gaps, picture };

// A picture of walls, row by row: 1 a wall pixel, 0 open. wall() takes a pixel inside it.
struct WallMap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> walls;
    bool wall(int x, int y) const {
        return walls[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0;
    }
};

constexpr std::uint32_t defaultMazeSeed = 1;  // "maze" is "maze:1"

struct Scene {
    SceneKind kind = SceneKind::figure;
    std::uint32_t mazeSeed = defaultMazeSeed;
    std::string path;  // picture: the PNG file named
    WallMap picture;   // picture: its walls, once sceneLoad has read it
};

// --start: the start point of all four fills, viewport coordinates; given false: the seed rule.
struct StartOption {
    bool given = false;
    std::int16_t x = 0, y = 0;
};

// The scene that setupScreen draws and the start that the main sequence uses; set by the
// command line before graphics opens, only read afterwards.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, set once
extern Scene activeScene;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, set once
extern StartOption startOption;

// A rectangle in viewport coordinates, inclusive.
struct SceneArea {
    int left, top, right, bottom;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The height of a blank in the 8x8 font (textheight(" ")), for layouts computed before
// graphics is open.
constexpr int fontBlankHeight = 8;

SceneArea sceneArea(const Panel& panel);  // what a scene covers (a picture maps onto it)
SceneArea startArea(const Panel& panel);  // where --start may lie: columns 3 to W - 2, rows 2 to H - 2
// The scene areas of all four panels of the current table together: the largest panel's (all
// start at column 3, row 11). A picture of exactly this size (what --save-scene writes) maps
// 1:1 onto every panel, cut at the smaller panels' areas.
SceneArea sceneBounds();

// "figure", "square", "serpentine", "dots", "maze", "maze:N" (N from 0 to 4294967295), "gaps",
// or a file name ending in ".png" (any case). Reads no file. Returns "" or the reason.
std::string sceneParse(const std::string& name, Scene& scene);

// A picture scene: reads its file into scene.picture. Other scenes: nothing. "" or the reason.
std::string sceneLoad(Scene& scene);

// Reads a PNG of any colour type and bit depth. A pixel is open when it is fully transparent or
// black (every colour sample 0); every other pixel is a wall. "" or the reason (no file name).
std::string pictureRead(const std::string& path, WallMap& picture);

// "X,Y" in decimal digits, inside startArea of every panel of a width x height screen (the
// smallest panel's is the tightest). Returns "" or the reason, naming the text given.
std::string startParse(const std::string& text, int screenWidth, int screenHeight, StartOption& start);

// The default start of a panel (the figure's centre less 2 in x and y, computeSeed's rule).
void defaultStart(const Panel& panel, int& x, int& y);

// The patterned scenes' cells: how many lie left of, right of, above and below the start
// cell in every panel of the current table (panels).
struct CellGrid {
    int left, right, up, down;
    int columns() const { return left + 1 + right; }
    int rows() const { return up + 1 + down; }
};
CellGrid cellGrid();

// The pattern of a patterned scene for a grid of cells: (2 columns + 1) x (2 rows + 1) pixels,
// cell (i, j) at pixel (2i + 1, 2j + 1), a wall all round. The start cell matters to gaps,
// whose walls keep clear of it.
WallMap scenePattern(SceneKind kind, std::uint32_t mazeSeed, const CellGrid& grid);

// Draws the active scene into the active panel (activatePanel done), in the panel's colour.
void drawScene(const Panel& panel);
// Makes column 2 of the active panel wall from row 2 to H - 2 (see the geometry above); every
// scene but the default figure run does it, the scene editor too.
void completeFrame(const Panel& panel);
