// scene.cpp - the scenes: their names, the walls of a picture, the patterns and their drawing.
#include "scene.h"

#include <algorithm>
#include <limits>
#include <random>

#include "demo.h"
#include "digits.h"
#include "figure.h"
#include "graph.h"
#include "png_image.h"

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, changed between runs
Scene activeScene;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, changed between runs
StartOption startOption;

namespace {

bool endsWithPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".png";
}

// Decimal digits only, no sign or spaces; a value too large for T reads as the largest T.
template <typename T>
bool readLargest(const char* first, const char* last, T& value) {
    return readDigits(first, last, value, std::numeric_limits<T>::max());
}

// --- picture walls -------------------------------------------------------------------------

// Open: fully transparent, or every colour sample 0.
void wallsOf(const PngRgba& input, WallMap& picture) {
    picture.width = input.width;
    picture.height = input.height;
    picture.walls.assign(static_cast<std::size_t>(input.width) * static_cast<std::size_t>(input.height), 0);
    for (std::size_t i = 0; i < picture.walls.size(); ++i) {
        const std::uint8_t* p = &input.pixels[4 * i];
        const bool transparent = p[3] == 0;
        const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
        picture.walls[i] = !transparent && !black;
    }
}

// The text as one line: bytes outside printable ASCII as C escapes.
std::string shownText(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"') shown += '\\';
        if (byte == '\n') shown += "\\n";
        else if (byte >= 0x20 && byte < 0x7F) shown += c;
        else {
            const char digits[] = "0123456789abcdef";
            shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        }
    }
    return shown;
}

// The start a picture keeps: the text of its one sceneStartKeyword chunk ("" none), or the
// reason it has none that can be used: a chunk that could not be decoded, more than one, or a
// text that is no X,Y.
std::string keptStart(const PngRgba& input, std::string& startText) {
    startText.clear();
    const std::string chunk = std::string(sceneStartKeyword) + " chunk";
    if (input.textsFound > 1)
        return std::to_string(input.textsFound) + " " + sceneStartKeyword + " chunks, where a picture keeps one start";
    if (input.texts.empty()) return "";
    const PngTextRead& text = input.texts.front();
    if (!text.problem.empty()) return chunk + " (" + text.chunk + "): " + text.problem;
    StartOption start;
    if (!startParse(text.text, start).empty())
        return chunk + " \"" + shownText(text.text) + "\": expected X,Y in the picture's own pixels, e.g. 100,80";
    startText = text.text;
    return "";
}

// --- patterns -----------------------------------------------------------------------------

WallMap solidMap(int width, int height) {
    return WallMap{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 1)};
}

void setWall(WallMap& map, int x, int y, bool wall) {
    if (x < 0 || y < 0 || x >= map.width || y >= map.height) return;
    map.walls[static_cast<std::size_t>(y) * map.width + x] = wall;
}

// A number from 0 to n - 1, evenly, from the generator's raw 32-bit outputs: unlike the
// standard distributions this is the same with every standard library.
std::uint32_t pick(std::mt19937& rng, std::uint32_t n) {
    const std::uint64_t range = std::uint64_t{1} << 32;
    const std::uint64_t limit = range - range % n;
    std::uint64_t value = rng();
    while (value >= limit) value = rng();
    return static_cast<std::uint32_t>(value % n);
}

// Rows of cells joined along each row; row j turns into row j + 1 at its right end when j is
// even, at its left end when odd: one corridor through every cell.
void carveSerpentine(WallMap& map, const CellGrid& grid) {
    for (int j = 0; j < grid.rows(); ++j) {
        for (int x = 1; x <= 2 * grid.columns() - 1; ++x) setWall(map, x, 2 * j + 1, false);
        if (j + 1 < grid.rows()) setWall(map, j % 2 == 0 ? 2 * grid.columns() - 1 : 1, 2 * j + 2, false);
    }
}

// A perfect maze: a depth-first walk from cell (0, 0) that moves to a random unvisited
// neighbour (left, up, right, down, chosen by pick) and backs up when there is none; the
// passages walked form a tree that reaches every cell.
void carveMaze(WallMap& map, const CellGrid& grid, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const int columns = grid.columns(), rows = grid.rows();
    std::vector<std::uint8_t> visited(static_cast<std::size_t>(columns) * rows, 0);
    std::vector<int> path{0};
    visited[0] = 1;
    setWall(map, 1, 1, false);
    const int steps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    while (!path.empty()) {
        const int i = path.back() % columns, j = path.back() / columns;
        int next[4], count = 0;
        for (int d = 0; d < 4; ++d) {
            const int ni = i + steps[d][0], nj = j + steps[d][1];
            if (ni >= 0 && nj >= 0 && ni < columns && nj < rows && !visited[nj * columns + ni]) next[count++] = d;
        }
        if (count == 0) {
            path.pop_back();
            continue;
        }
        const int d = next[pick(rng, static_cast<std::uint32_t>(count))];
        const int ni = i + steps[d][0], nj = j + steps[d][1];
        setWall(map, 2 * i + 1 + steps[d][0], 2 * j + 1 + steps[d][1], false);
        setWall(map, 2 * ni + 1, 2 * nj + 1, false);
        visited[nj * columns + ni] = 1;
        path.push_back(nj * columns + ni);
    }
}

// Open inside the ring, cut by walls from top to bottom every 16 columns, each a staircase that
// moves one column right and back every 4 rows. Where it moves, two open pixels on either side
// touch only at a corner: a fill to side neighbours does not pass, one to diagonal ones would.
// The walls stand 3 and 4 columns right of the start cell (and every 16 from there).
void carveGaps(WallMap& map, const CellGrid& grid) {
    for (int y = 1; y < map.height - 1; ++y)
        for (int x = 1; x < map.width - 1; ++x) setWall(map, x, y, false);
    const int startX = 2 * grid.left + 1;
    int first = startX + 3;
    while (first - 16 >= 0) first -= 16;
    for (int column = first; column < map.width - 1; column += 16)
        for (int y = 1; y < map.height - 1; ++y) setWall(map, column + ((y - 1) / 4) % 2, y, true);
}

// --- drawing ------------------------------------------------------------------------------

// Every pixel of the area for which wallAt(x, y) (viewport coordinates) says so.
template <typename WallAt>
void drawWalls(const Panel& panel, WallAt wallAt) {
    const SceneArea area = sceneArea(panel);
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x)
            if (wallAt(x, y)) putpixel(x, y, panel.colour);
}

// Each pattern pixel is a block of scale x scale screen pixels; the start lies at the centre of
// its cell's block.
void drawPattern(const Panel& panel) {
    const int scale = patternScale(activeScene.kind);
    const CellGrid grid = cellGrid(scale);
    const WallMap pattern = scenePattern(activeScene.kind, activeScene.mazeSeed, grid);
    int sx = 0, sy = 0;
    defaultStart(panel, sx, sy);
    const int left = sx - scale * (2 * grid.left + 1) - scale / 2, top = sy - scale * (2 * grid.up + 1) - scale / 2;
    drawWalls(panel, [&](int x, int y) {
        if (x < left || y < top) return true;
        const int px = (x - left) / scale, py = (y - top) / scale;
        return px >= pattern.width || py >= pattern.height || pattern.wall(px, py);
    });
}

void drawDots(const Panel& panel) {
    int sx = 0, sy = 0;
    defaultStart(panel, sx, sy);
    drawWalls(panel, [&](int x, int y) { return ((x - sx) & 1) != 0 && ((y - sy) & 1) != 0; });
}

// The picture's pixels under screen pixel i of an axis of areaSize pixels, first to last. A
// picture larger than the area gives each screen pixel the block of picture pixels it covers
// (the blocks share none and leave none out); a smaller one gives it the picture pixel under its
// centre, so each picture pixel becomes a run of whole screen pixels. Either way two screen
// pixels side by side come from picture pixels that are the same, side by side or overlapping
// blocks, so an open path on the screen is one in the picture too: no wall opens.
void pictureSpan(int i, int pictureSize, int areaSize, int& first, int& last) {
    const std::int64_t n = pictureSize, a = areaSize;
    if (n >= a) {
        first = static_cast<int>(i * n / a);
        last = static_cast<int>((i + 1) * n / a - 1);
    } else {
        first = last = static_cast<int>((2 * i + 1) * n / (2 * a));
    }
}

// A screen pixel is a wall when any picture pixel under it is one. A picture of sceneBounds'
// size maps 1:1 onto every panel instead, so that the four panels of a saved scene hold the
// same walls at the same places, as the editor showed them.
void drawPicture(const Panel& panel) {
    const SceneArea area = sceneArea(panel);
    const WallMap& picture = activeScene.picture;
    if (picture.width == 0 || picture.height == 0) return;
    if (const SceneArea bounds = sceneBounds(); picture.width == bounds.width() && picture.height == bounds.height()) {
        drawWalls(panel, [&](int x, int y) { return picture.wall(x - bounds.left, y - bounds.top); });
        return;
    }
    std::vector<std::uint8_t> rowWalls(static_cast<std::size_t>(picture.width));
    for (int y = area.top; y <= area.bottom; ++y) {
        int top = 0, bottom = 0;
        pictureSpan(y - area.top, picture.height, area.height(), top, bottom);
        std::fill(rowWalls.begin(), rowWalls.end(), 0);
        for (int py = top; py <= bottom; ++py)
            for (int px = 0; px < picture.width; ++px) rowWalls[static_cast<std::size_t>(px)] |= picture.wall(px, py);
        for (int x = area.left; x <= area.right; ++x) {
            int left = 0, right = 0;
            pictureSpan(x - area.left, picture.width, area.width(), left, right);
            const auto first = rowWalls.begin() + left, last = rowWalls.begin() + right + 1;
            if (std::find(first, last, 1) != last) putpixel(x, y, panel.colour);
        }
    }
}

// Where scene coordinate `at` of one axis lies in a panel: offset + at for a scene placed whole
// (size 0), else the middle screen pixel of those that picture pixel `at` of `size` maps to.
struct AxisPlace {
    int offset, size;
};

int placeOnAxis(const AxisPlace& place, int areaStart, int areaSize, int at) {
    if (place.size == 0) return place.offset + at;
    int first = -1, last = -1;
    for (int i = 0; i < areaSize; ++i) {
        int from = 0, to = 0;
        pictureSpan(i, place.size, areaSize, from, to);
        if (from <= at && at <= to) {
            if (first < 0) first = i;
            last = i;
        }
    }
    return areaStart + (first + last) / 2;
}

// How the active scene lies in panel `panel` of `table`, axis by axis.
void scenePlaces(const Scene& scene, const std::array<Panel, 5>& table, int panel, AxisPlace& alongX,
                 AxisPlace& alongY) {
    const SceneArea area = sceneArea(table[panel]);
    const SceneArea bounds = sceneArea(table[4]);  // the largest panel's: what --save-scene writes
    const WallMap& picture = scene.picture;
    if (scene.kind == SceneKind::picture && !(picture.width == bounds.width() && picture.height == bounds.height())) {
        alongX = AxisPlace{0, std::max(picture.width, 1)};
        alongY = AxisPlace{0, std::max(picture.height, 1)};
        return;
    }
    // The other scenes lie around each panel's default start, as the largest panel's does.
    int sx = 0, sy = 0, rx = 0, ry = 0;
    defaultStart(table[panel], sx, sy);
    defaultStart(table[4], rx, ry);
    const bool whole = scene.kind == SceneKind::picture;
    alongX = AxisPlace{area.left + (whole ? 0 : sx - rx), 0};
    alongY = AxisPlace{area.top + (whole ? 0 : sy - ry), 0};
}

// The start range, scene coordinates: where the start lies inside every panel's scene area.
SceneArea startRange(const Scene& scene, const std::array<Panel, 5>& table) {
    SceneArea range{0, 0, 1 << 20, 1 << 20};
    for (int i = 1; i <= 4; ++i) {
        AxisPlace alongX{}, alongY{};
        scenePlaces(scene, table, i, alongX, alongY);
        const SceneArea area = sceneArea(table[i]);
        const int right = alongX.size ? alongX.size - 1 : area.right - alongX.offset;
        const int bottom = alongY.size ? alongY.size - 1 : area.bottom - alongY.offset;
        const int left = alongX.size ? 0 : area.left - alongX.offset, top = alongY.size ? 0 : area.top - alongY.offset;
        range = SceneArea{std::max(range.left, left), std::max(range.top, top), std::min(range.right, right),
                          std::min(range.bottom, bottom)};
    }
    return range;
}

}  // namespace

SceneArea sceneArea(const Panel& panel) {
    const int w = panel.x2 - panel.x1 - 4, h = panel.y2 - panel.y1 - 4;
    return SceneArea{3, captionClosingRow + 1, w - 2, h - 2};
}

// The frame's left side is three pixels thick, but the viewport cuts its outer pixel: column 2
// makes it three thick inside the panel, like the other sides. The row below the title closes
// the scene off from the title's rows, whose open pixels lie around the letters: a fill that
// got there would paint them over in the letters' own colour.
void completeFrame(const Panel& panel) {
    const int w = panel.x2 - panel.x1 - 4, h = panel.y2 - panel.y1 - 4;
    for (int y = 2; y <= h - 2; ++y) putpixel(2, y, panel.colour);
    for (int x = 2; x <= w - 2; ++x) putpixel(x, captionClosingRow, panel.colour);
}

SceneArea sceneBounds() {
    SceneArea bounds = sceneArea(panels[1]);
    for (int i = 2; i <= 4; ++i) {
        const SceneArea a = sceneArea(panels[i]);
        bounds = SceneArea{std::min(bounds.left, a.left), std::min(bounds.top, a.top), std::max(bounds.right, a.right),
                           std::max(bounds.bottom, a.bottom)};
    }
    return bounds;
}

SceneArea startArea(const Panel& panel) {
    const int w = panel.x2 - panel.x1 - 4, h = panel.y2 - panel.y1 - 4;
    return SceneArea{3, 2, w - 2, h - 2};
}

std::string sceneParse(const std::string& name, Scene& scene) {
    static const struct {
        const char* name;
        SceneKind kind;
    } names[] = {{"figure", SceneKind::figure}, {"square", SceneKind::square}, {"serpentine", SceneKind::serpentine},
                 {"dots", SceneKind::dots},     {"maze", SceneKind::maze},     {"gaps", SceneKind::gaps}};
    scene = Scene{};
    for (const auto& n : names)
        if (name == n.name) {
            scene.kind = n.kind;
            return "";
        }
    if (endsWithPng(name)) {
        scene.kind = SceneKind::picture;
        scene.path = name;
        return "";
    }
    if (name.rfind("maze:", 0) == 0) {
        std::uint64_t seed = 0;
        const char* digits = name.c_str() + 5;
        if (!readLargest(digits, name.c_str() + name.size(), seed) || seed > 0xFFFFFFFFu)
            return "--scene " + name + ": expected maze:N with N from 0 to 4294967295";
        scene.kind = SceneKind::maze;
        scene.mazeSeed = static_cast<std::uint32_t>(seed);
        return "";
    }
    return "--scene " + name + ": expected figure, square, serpentine, dots, maze, maze:N, gaps or FILE.png";
}

std::string sceneLoad(Scene& scene, bool readStart) {
    if (scene.kind != SceneKind::picture) return "";
    const std::string reason = pictureRead(scene.path, scene.picture, readStart ? &scene.startText : nullptr);
    return reason.empty() ? "" : "--scene " + scene.path + ": " + reason;
}

std::string pictureRead(const std::string& path, WallMap& picture, std::string* startText) {
    PngRgba input;
    const std::vector<std::string> keywords =
        startText != nullptr ? std::vector<std::string>{sceneStartKeyword} : std::vector<std::string>{};
    if (std::string reason = pngRead(path, input, keywords); !reason.empty()) return reason;
    if (startText != nullptr) {
        if (std::string reason = keptStart(input, *startText); !reason.empty()) return reason;
    }
    wallsOf(input, picture);
    return "";
}

std::string startParse(const std::string& text, StartOption& start) {
    const std::size_t comma = text.find(',');
    long x = 0, y = 0;
    const char* begin = text.data();
    if (comma == std::string::npos || !readLargest(begin, begin + comma, x) ||
        !readLargest(begin + comma + 1, begin + text.size(), y))
        return "--start " + text + ": expected X,Y in the scene's own coordinates, e.g. 100,80";
    start = StartOption{true, static_cast<std::int16_t>(std::min(x, 32767L)),
                        static_cast<std::int16_t>(std::min(y, 32767L)), text};
    return "";
}

std::string startCheck(const Scene& scene, bool edited, int screenWidth, int screenHeight, const StartOption& start) {
    if (!start.given) return "";
    const std::array<Panel, 5> table = panelTableFor(screenWidth - 1, screenHeight - 1, fontBlankHeight);
    Scene placed = scene;
    if (edited) {  // the editor's scene is a picture of the largest panel's scene area
        placed.kind = SceneKind::picture;
        placed.picture = WallMap{sceneArea(table[4]).width(), sceneArea(table[4]).height(), {}};
    }
    const SceneArea range = startRange(placed, table);
    if (range.contains(start.x, start.y)) return "";
    return "--start " + start.text + ": outside the scene at " + std::to_string(screenWidth) + "x" +
           std::to_string(screenHeight) + ", x must be " + std::to_string(range.left) + " to " +
           std::to_string(range.right) + " and y " + std::to_string(range.top) + " to " + std::to_string(range.bottom);
}

std::string pictureStart(const Scene& scene, bool edited, int screenWidth, int screenHeight, StartOption& start) {
    start = StartOption{};
    if (scene.kind != SceneKind::picture || scene.startText.empty()) return "";
    StartOption kept;
    if (std::string reason = startParse(scene.startText, kept); !reason.empty()) return reason;  // keptStart parsed it
    const std::string reason = startCheck(scene, edited, screenWidth, screenHeight, kept);
    if (!reason.empty())
        return "--scene " + scene.path + ": " + sceneStartKeyword + " chunk" + reason.substr(reason.find(' '));
    start = kept;
    return "";
}

void startInPanel(const Panel& panel, int& x, int& y) { scenePointInPanel(panel, startOption.x, startOption.y, x, y); }

void scenePointInPanel(const Panel& panel, int sceneX, int sceneY, int& x, int& y) {
    int i = 1;
    while (i < 4 && !(panels[i].x1 == panel.x1 && panels[i].y1 == panel.y1)) ++i;
    AxisPlace alongX{}, alongY{};
    scenePlaces(activeScene, panels, i, alongX, alongY);
    const SceneArea area = sceneArea(panel);
    x = placeOnAxis(alongX, area.left, area.width(), sceneX);
    y = placeOnAxis(alongY, area.top, area.height(), sceneY);
}

void defaultStart(const Panel& panel, int& x, int& y) {
    std::int16_t seedAtX = 0, seedAtY = 0;
    seedOf(panel, seedAtX, seedAtY);
    x = seedAtX;
    y = seedAtY;
}

int patternScale(SceneKind kind) { return kind == SceneKind::maze ? mazeScale : 1; }

CellGrid cellGrid(int scale) {
    CellGrid grid{1 << 30, 1 << 30, 1 << 30, 1 << 30};
    const int half = scale / 2;
    for (int i = 1; i <= 4; ++i) {
        const SceneArea area = sceneArea(panels[i]);
        int sx = 0, sy = 0;
        defaultStart(panels[i], sx, sy);
        // A cell and the wall beyond it must lie inside the area: the start's block reaches half a
        // block either side of it, each further cell takes two blocks, the ring one.
        grid.left = std::min(grid.left, ((sx - half - area.left) / scale - 1) / 2);
        grid.right = std::min(grid.right, ((area.right - sx - half) / scale - 1) / 2);
        grid.up = std::min(grid.up, ((sy - half - area.top) / scale - 1) / 2);
        grid.down = std::min(grid.down, ((area.bottom - sy - half) / scale - 1) / 2);
    }
    return grid;
}

WallMap scenePattern(SceneKind kind, std::uint32_t mazeSeed, const CellGrid& grid) {
    WallMap map = solidMap(2 * grid.columns() + 1, 2 * grid.rows() + 1);
    if (kind == SceneKind::serpentine) carveSerpentine(map, grid);
    if (kind == SceneKind::maze) carveMaze(map, grid, mazeSeed);
    if (kind == SceneKind::gaps) carveGaps(map, grid);
    return map;
}

void drawScene(const Panel& panel) {
    const int w = panel.x2 - panel.x1 - 4, h = panel.y2 - panel.y1 - 4;
    // The default run stays as it always was. With a start of one's own every panel holds the
    // largest panel's figure around its own centre, so that the start lies at the same place of
    // the same figure in all four; and it may lie outside the figure, so the frame is completed.
    if (activeScene.kind == SceneKind::figure && !startOption.given)
        drawFigure(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    if (activeScene.kind != SceneKind::figure || startOption.given) completeFrame(panel);
    if (activeScene.kind == SceneKind::figure && startOption.given) {
        const Panel& largest = panels[4];
        int sx = 0, sy = 0, rx = 0, ry = 0;
        defaultStart(panel, sx, sy);
        defaultStart(largest, rx, ry);
        drawFigureShifted(static_cast<std::uint16_t>(largest.x2 - largest.x1 - 4),
                          static_cast<std::uint16_t>(largest.y2 - largest.y1 - 4), sx - rx, sy - ry);
    }
    switch (activeScene.kind) {
        case SceneKind::serpentine:
        case SceneKind::maze:
        case SceneKind::gaps: drawPattern(panel); break;
        case SceneKind::dots: drawDots(panel); break;
        case SceneKind::picture: drawPicture(panel); break;
        case SceneKind::figure:
        case SceneKind::square: break;
    }
}
