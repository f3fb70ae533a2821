// scene.cpp - the scenes: their names, the PNG reader, the patterns and their drawing.
#include "scene.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "figure.h"
#include "graph.h"

Scene activeScene;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, set once
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, set once
StartOption startOption;

namespace {

// A picture larger than this is refused rather than read: its decoded rows alone would take
// hundreds of megabytes. The largest panel's scene area is about 3833 x 2140.
constexpr png_uint_32 maxPictureSide = 16384;
constexpr std::uint64_t maxPicturePixels = std::uint64_t{1} << 25;

bool endsWithPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".png";
}

// Decimal digits only, no sign or spaces; a value too large for T reads as the largest T.
template <typename T>
bool readDigits(const char* first, const char* last, T& value) {
    if (first == last) return false;
    for (const char* p = first; p != last; ++p)
        if (*p < '0' || *p > '9') return false;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) value = std::numeric_limits<T>::max();
    return end == last;
}

// --- PNG reading --------------------------------------------------------------------------

// What libpng reads into, and what went wrong before it jumped back to decodePng's setjmp.
// Everything that changes while libpng runs lives here, outside the frame that holds the setjmp.
struct PngInput {
    std::FILE* file = nullptr;
    char message[256] = "";
    png_uint_32 width = 0, height = 0;
    int channels = 0, depth = 0;
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
};

[[noreturn]] void onReadError(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(input->message, sizeof input->message, "%s", message);
    png_longjmp(png, 1);
}

void onReadWarning(png_structp, png_const_charp) {}

// Every colour type and depth comes out as RGB or RGBA of 8 or 16 bits: palettes and grey
// below 8 bits are expanded, a tRNS chunk becomes alpha, grey becomes RGB.
bool decodePng(png_structp png, png_infop info, PngInput& input) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, input.file);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    input.width = png_get_image_width(png, info);
    input.height = png_get_image_height(png, info);
    if (input.width > maxPictureSide || input.height > maxPictureSide ||
        std::uint64_t{input.width} * input.height > maxPicturePixels) {
        std::snprintf(input.message, sizeof input.message,
                      "the picture is %ux%u, more than %u on a side or %llu pixels in all",
                      static_cast<unsigned>(input.width), static_cast<unsigned>(input.height),
                      static_cast<unsigned>(maxPictureSide), static_cast<unsigned long long>(maxPicturePixels));
        return false;
    }
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    input.channels = png_get_channels(png, info);
    input.depth = png_get_bit_depth(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    input.pixels.resize(rowBytes * input.height);
    input.rows.resize(input.height);
    for (png_uint_32 y = 0; y < input.height; ++y) input.rows[y] = input.pixels.data() + y * rowBytes;
    png_read_image(png, input.rows.data());
    png_read_end(png, nullptr);
    return true;
}

// Open: fully transparent, or every colour sample 0. Samples of 16 bits are big-endian.
void wallsOf(const PngInput& input, WallMap& picture) {
    picture.width = static_cast<int>(input.width);
    picture.height = static_cast<int>(input.height);
    picture.walls.assign(static_cast<std::size_t>(input.width) * input.height, 0);
    const std::size_t bytes = input.depth == 16 ? 2 : 1;
    const std::size_t stride = static_cast<std::size_t>(input.channels) * bytes;
    for (png_uint_32 y = 0; y < input.height; ++y)
        for (png_uint_32 x = 0; x < input.width; ++x) {
            const png_byte* p = input.rows[y] + x * stride;
            auto sample = [&](std::size_t c) { return bytes == 2 ? (p[2 * c] << 8 | p[2 * c + 1]) : p[c]; };
            const bool transparent = input.channels == 4 && sample(3) == 0;
            const bool black = sample(0) == 0 && sample(1) == 0 && sample(2) == 0;
            picture.walls[static_cast<std::size_t>(y) * input.width + x] = !transparent && !black;
        }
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

void drawPattern(const Panel& panel) {
    const CellGrid grid = cellGrid();
    const WallMap pattern = scenePattern(activeScene.kind, activeScene.mazeSeed, grid);
    int sx = 0, sy = 0;
    defaultStart(panel, sx, sy);
    const int left = sx - 2 * grid.left - 1, top = sy - 2 * grid.up - 1;
    drawWalls(panel, [&](int x, int y) {
        const int px = x - left, py = y - top;
        return px < 0 || py < 0 || px >= pattern.width || py >= pattern.height || pattern.wall(px, py);
    });
}

void drawDots(const Panel& panel) {
    int sx = 0, sy = 0;
    defaultStart(panel, sx, sy);
    drawWalls(panel, [&](int x, int y) { return ((x - sx) & 1) != 0 && ((y - sy) & 1) != 0; });
}

// Nearest neighbour: the area's pixel x takes the picture's column (2x + 1) * width / (2 *
// area width), the one under its centre, so a picture of the area's own size maps 1:1. A
// picture of sceneBounds' size maps 1:1 onto every panel instead, so that the four panels of a
// saved scene hold the same walls at the same places, as the editor showed them.
void drawPicture(const Panel& panel) {
    const SceneArea area = sceneArea(panel);
    const WallMap& picture = activeScene.picture;
    if (picture.width == 0 || picture.height == 0) return;
    if (const SceneArea bounds = sceneBounds(); picture.width == bounds.width() && picture.height == bounds.height()) {
        drawWalls(panel, [&](int x, int y) { return picture.wall(x - bounds.left, y - bounds.top); });
        return;
    }
    auto source = [](int offset, int pictureSize, int areaSize) {
        return static_cast<int>((2 * std::int64_t{offset} + 1) * pictureSize / (2 * std::int64_t{areaSize}));
    };
    drawWalls(panel, [&](int x, int y) {
        return picture.wall(source(x - area.left, picture.width, area.width()),
                            source(y - area.top, picture.height, area.height()));
    });
}

}  // namespace

SceneArea sceneArea(const Panel& panel) {
    const int w = panel.x2 - panel.x1 - 4, h = panel.y2 - panel.y1 - 4;
    return SceneArea{3, 3 + fontBlankHeight, w - 2, h - 2};
}

// The frame's left side is three pixels thick, but the viewport cuts its outer pixel: this
// column makes it three thick inside the panel, like the other sides.
void completeFrame(const Panel& panel) {
    for (int y = 2; y <= panel.y2 - panel.y1 - 6; ++y) putpixel(2, y, panel.colour);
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
        if (!readDigits(digits, name.c_str() + name.size(), seed) || seed > 0xFFFFFFFFu)
            return "--scene " + name + ": expected maze:N with N from 0 to 4294967295";
        scene.kind = SceneKind::maze;
        scene.mazeSeed = static_cast<std::uint32_t>(seed);
        return "";
    }
    return "--scene " + name + ": expected figure, square, serpentine, dots, maze, maze:N, gaps or FILE.png";
}

std::string sceneLoad(Scene& scene) {
    if (scene.kind != SceneKind::picture) return "";
    const std::string reason = pictureRead(scene.path, scene.picture);
    return reason.empty() ? "" : "--scene " + scene.path + ": " + reason;
}

std::string pictureRead(const std::string& path, WallMap& picture) {
    PngInput input;
    input.file = std::fopen(path.c_str(), "rb");
    if (input.file == nullptr) return std::string("cannot read it: ") + std::strerror(errno);
    png_byte signature[8];
    const std::size_t got = std::fread(signature, 1, sizeof signature, input.file);
    if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        const int error = std::ferror(input.file) ? errno : 0;
        std::fclose(input.file);
        return error ? std::string("cannot read it: ") + std::strerror(error) : "not a PNG picture";
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, onReadError, onReadWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool decoded = info != nullptr && decodePng(png, info, input);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(input.file);
    if (!decoded) return input.message[0] != '\0' ? input.message : "no memory to read it";
    wallsOf(input, picture);
    return "";
}

std::string startParse(const std::string& text, int screenWidth, int screenHeight, StartOption& start) {
    const std::size_t comma = text.find(',');
    long x = 0, y = 0;
    const char* begin = text.data();
    if (comma == std::string::npos || !readDigits(begin, begin + comma, x) ||
        !readDigits(begin + comma + 1, begin + text.size(), y))
        return "--start " + text + ": expected X,Y in the panel's own coordinates, e.g. 100,80";
    const std::array<Panel, 5> table = panelTableFor(screenWidth - 1, screenHeight - 1, fontBlankHeight);
    SceneArea inside = startArea(table[1]);
    for (int i = 2; i <= 4; ++i) {
        const SceneArea a = startArea(table[i]);
        inside = SceneArea{std::max(inside.left, a.left), std::max(inside.top, a.top), std::min(inside.right, a.right),
                           std::min(inside.bottom, a.bottom)};
    }
    if (!inside.contains(static_cast<int>(std::min(x, 1L << 20)), static_cast<int>(std::min(y, 1L << 20))))
        return "--start " + text + ": outside the panels' inside at " + std::to_string(screenWidth) + "x" +
               std::to_string(screenHeight) + ", x must be " + std::to_string(inside.left) + " to " +
               std::to_string(inside.right) + " and y " + std::to_string(inside.top) + " to " +
               std::to_string(inside.bottom);
    start = StartOption{true, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    return "";
}

void defaultStart(const Panel& panel, int& x, int& y) {
    const FigureGeometry g = figureGeometry(static_cast<std::uint16_t>(panel.x2 - panel.x1 - 4),
                                            static_cast<std::uint16_t>(panel.y2 - panel.y1 - 4));
    x = g.cx - 2;
    y = g.cy - 2;
}

CellGrid cellGrid() {
    CellGrid grid{1 << 30, 1 << 30, 1 << 30, 1 << 30};
    for (int i = 1; i <= 4; ++i) {
        const SceneArea area = sceneArea(panels[i]);
        int sx = 0, sy = 0;
        defaultStart(panels[i], sx, sy);
        // A cell and the wall beyond it must lie inside the area.
        grid.left = std::min(grid.left, (sx - 1 - area.left) / 2);
        grid.right = std::min(grid.right, (area.right - 1 - sx) / 2);
        grid.up = std::min(grid.up, (sy - 1 - area.top) / 2);
        grid.down = std::min(grid.down, (area.bottom - 1 - sy) / 2);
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
    if (activeScene.kind == SceneKind::figure) drawFigure(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    // The default run stays as it always was; a start of one's own may lie outside the figure.
    if (activeScene.kind != SceneKind::figure || startOption.given) completeFrame(panel);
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
