// scene.h - what each panel holds for its fill: the figure, or a scene chosen with --scene, and
// where the fills start (--start).
//
// Who calls it: the command line (sceneParse and startParse while parsing, sceneLoad before
// anything is drawn), setupScreen (drawScene, once per panel after its frame and title, in the
// panel's colour) and the main sequence (startOption, in place of the seed rule).
//
// Geometry, in a panel's viewport coordinates, W and H the far corner of its frame (x2 - x1 - 4,
// y2 - y1 - 4): the frame's open inside is columns 2 to W - 2 and rows 2 to H - 2, and the
// title covers rows 3 to 10. A scene covers its area, columns 3 to W - 2 and rows 12 to H - 2:
// below the title, and one column in from the frame's left side, which the viewport cuts to two
// pixels (its third lies left of the viewport). Every scene but the default figure run makes
// column 2 wall as well, from row 2 to row H - 2, so that the frame is three pixels thick on
// every side and the span fill's sideways look (3 pixels) never lands outside the panel, and
// row 11 (captionClosingRow) from column 2 to W - 2, so that no fill reaches the title's rows.
// A scene only adds wall pixels, so it never opens the frame or touches the title.
//
// The patterned scenes (serpentine, maze, gaps) are one pattern of cells, the same in all four
// panels: cells two pattern pixels apart, laid out around each panel's default start so that
// the start is a cell, as many as fit in the smallest panel; the rest of the area is wall. A
// pattern pixel is one screen pixel, but the maze's is a block of 3 x 3 (mazeScale): corridors
// as wide as the span fill's bands and walls as thick as its sideways step, lined up with the
// bands of the default start, so that every fill paints the whole maze and nothing else. The
// dots lie at odd offsets from each panel's default start in both directions, so it is open too.
// The maze comes from std::mt19937 with a choice of its own (pick), not from the standard
// distributions, whose results differ between standard libraries.
//
// Scene coordinates (--start): the pixels of the scene's own picture, (0, 0) its top-left
// corner: a FILE.png's own pixels, mapped into each panel as the picture is scaled; for every
// other scene the picture --save-scene would write of it, the largest panel's scene area, which
// lies in each smaller panel around that panel's default start, as the scene does.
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
    std::string path;       // picture: the PNG file named
    WallMap picture;        // picture: its walls, once sceneLoad has read it
    std::string startText;  // picture: its sceneStartKeyword chunk's text, "" when it has none or it was not read
};

// The text chunk's keyword under which --save-scene keeps the start ("X,Y", scene coordinates).
inline constexpr const char* sceneStartKeyword = "festo-start";

// --start: the start point of all four fills, scene coordinates; given false: the seed rule.
struct StartOption {
    bool given = false;
    std::int16_t x = 0, y = 0;
    std::string text;  // as given on the command line, for the line that refuses it
};

// The scene that setupScreen draws and the start that the main sequence uses; set by the
// command line before graphics opens, and changed only before a run begins: by the scene editor,
// and by the console's keys between its runs (console.h).
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, changed between runs
extern Scene activeScene;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, changed between runs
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

// The row below the title that every scene but the default figure run makes wall.
constexpr int captionClosingRow = 3 + fontBlankHeight;

SceneArea sceneArea(const Panel& panel);  // what a scene covers (a picture maps onto it)
SceneArea startArea(const Panel& panel);  // the frame's inside right of column 2: columns 3 to W - 2, rows 2 to H - 2
// The scene areas of all four panels of the current table together: the largest panel's (all
// start at column 3, row 11). A picture of exactly this size (what --save-scene writes) maps
// 1:1 onto every panel, cut at the smaller panels' areas.
SceneArea sceneBounds();

// "figure", "square", "serpentine", "dots", "maze", "maze:N" (N from 0 to 4294967295), "gaps",
// or a file name ending in ".png" (any case). Reads no file. Returns "" or the reason.
std::string sceneParse(const std::string& name, Scene& scene);

// A picture scene: reads its file into scene.picture, and with `readStart` the start it keeps
// into scene.startText (pictureRead); without, that chunk is skipped as any other (--start
// given). Other scenes: nothing. "" or the reason, naming the file.
std::string sceneLoad(Scene& scene, bool readStart = true);

// Reads a PNG of any colour type and bit depth. A pixel is open when it is fully transparent or
// black (every colour sample 0); every other pixel is a wall. "" or the reason (no file name).
// `startText`, when given, gets the text of the file's sceneStartKeyword chunk ("" none): a text
// chunk in any form (plain, compressed, international), before or after the image data, as a PNG
// reader reads it. One that cannot be decoded (pngRead's problem: a wrong checksum or compressed
// data, a text over pngMaxTextBytes), a text that is no "X,Y", or two such chunks are refused.
std::string pictureRead(const std::string& path, WallMap& picture, std::string* startText = nullptr);

// "X,Y" in decimal digits (scene coordinates). Returns "" or the reason, naming the text given.
std::string startParse(const std::string& text, StartOption& start);
// Whether the start lies inside the scene in every panel of a width x height screen: in every
// panel's scene area once mapped there. `edited`: the scene is the editor's (--edit), a picture
// of the largest panel's scene area. Returns "" or the reason, naming the range.
std::string startCheck(const Scene& scene, bool edited, int screenWidth, int screenHeight, const StartOption& start);
// The start that a picture scene's file keeps (Scene::startText), for a run without --start, into
// `start` (given false when the file keeps none). "" or the reason, naming the file and the chunk:
// a start outside the scene at that screen size (startCheck). One on a wall is taken, as
// --start takes it.
std::string pictureStart(const Scene& scene, bool edited, int screenWidth, int screenHeight, StartOption& start);
// Where startOption lies in the panel (a panel of the current table), viewport coordinates.
void startInPanel(const Panel& panel, int& x, int& y);
// Where the scene's point sceneX, sceneY lies in the panel, as startInPanel places the start.
void scenePointInPanel(const Panel& panel, int sceneX, int sceneY, int& x, int& y);

// The default start of a panel: the seed rule (seedOf, demo.h), two pixels left of and above
// the figure's centre.
void defaultStart(const Panel& panel, int& x, int& y);

// The patterned scenes' cells: how many lie left of, right of, above and below the start
// cell in every panel of the current table (panels).
struct CellGrid {
    int left, right, up, down;
    int columns() const { return left + 1 + right; }
    int rows() const { return up + 1 + down; }
};
// The screen pixels on a side of one pattern pixel: mazeScale for the maze, 1 for the others.
constexpr int mazeScale = 3;
int patternScale(SceneKind kind);
// The cells that fit when a pattern pixel is scale x scale screen pixels.
CellGrid cellGrid(int scale = 1);

// The pattern of a patterned scene for a grid of cells: (2 columns + 1) x (2 rows + 1) pattern
// pixels, cell (i, j) at (2i + 1, 2j + 1), a wall all round. The start cell matters to gaps,
// whose walls keep clear of it.
WallMap scenePattern(SceneKind kind, std::uint32_t mazeSeed, const CellGrid& grid);

// Draws the active scene into the active panel (activatePanel done), in the panel's colour.
void drawScene(const Panel& panel);
// Makes column 2 of the active panel wall from row 2 to H - 2 and row 11 from column 2 to W - 2
// (see the geometry above); every scene but the default figure run does it, the editor too.
void completeFrame(const Panel& panel);
