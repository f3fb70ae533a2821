// Scenes (--scene) and starts (--start): every scene at several screen sizes, run with all four
// real fills on the headless screen and checked against references computed differently:
//   - the pixel fills: a breadth-first labelling of the 4-connected region around the start,
//     on a copy of the screen taken before the fill;
//   - the span fill: an explicit-stack rerun of its rules on that copy, plus the properties that
//     matter: it ends, it paints only pixels that were open, all inside the panel's frame;
//   - no fill changes any pixel but those (so nothing outside its panel).
// Then the generators' properties, the PNG scene's walls for every colour type and depth, and
// the command line's mistakes as a table.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app_screen.h"
#include "demo.h"
#include "editor.h"
#include "fills.h"
#include "options.h"
#include "pixel_access.h"
#include "png_image.h"
#include "run_program.h"
#include "scene.h"

namespace {

// --- the whole screen, copied ------------------------------------------------------------

struct Snapshot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    // Outside the screen getpixel answers 0, and so does this.
    unsigned at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
    void set(int x, int y, unsigned colour) {
        pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(colour);
    }
};

Snapshot takeSnapshot() {
    ViewPortType vp;
    getviewsettings(vp);
    Snapshot s;
    s.width = getmaxx() + 1;
    s.height = getmaxy() + 1;
    s.pixels.resize(static_cast<std::size_t>(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.set(x, y, getpixel(x - vp.left, y - vp.top));
    return s;
}

// The pixel fills paint their start and the 4-connected regions of open pixels (not `colour`)
// around it: the start's own when it is open, and those of its open side neighbours. Absolute
// coordinates; escaped is set when a region reaches the screen's edge.
Snapshot pixelFillReference(Snapshot s, unsigned colour, int sx, int sy, bool& escaped) {
    std::vector<std::pair<int, int>> pending;
    auto visit = [&](int x, int y) {
        if (x <= 0 || y <= 0 || x >= s.width - 1 || y >= s.height - 1) escaped = true;
        if (x < 0 || y < 0 || x >= s.width || y >= s.height || s.at(x, y) == colour) return;
        s.set(x, y, colour);
        pending.push_back({x, y});
    };
    const bool startOpen = s.at(sx, sy) != colour;
    s.set(sx, sy, colour);
    if (startOpen) pending.push_back({sx, sy});
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {0, -1}, {1, 0}, {0, 1}}) visit(sx + dx, sy + dy);
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {0, -1}, {1, 0}, {0, 1}}) visit(x + dx, y + dy);
    }
    return s;
}

// The span fill's rules rerun with an explicit stack of calls: scan the column up and down
// from the start pixel, paint the line 3 pixels thick (cut to the viewport), then for each row
// from the top look 3 columns left, then right, and start a call on an open pixel there.
// escaped is set (and the run stopped) when a scan leaves the screen or the calls outrun the
// pixels of the screen: then the real fill would not end.
Snapshot spanFillReference(Snapshot s, unsigned colour, const ViewPortType& vp, int sx, int sy, bool& escaped) {
    struct Call {
        int x, top, bottom, row;
        bool rightNext;
    };
    auto open = [&](int x, int y) { return s.at(x, y) != colour; };
    std::vector<Call> calls;
    long started = 0;
    auto start = [&](int x, int y) {
        int top = y, bottom = y;
        while (open(x, top - 1) && top > -1) --top;
        while (open(x, bottom + 1) && bottom < s.height) ++bottom;
        if (top < 0 || bottom >= s.height || ++started > long(s.width) * s.height) escaped = true;
        // A thick line of one pixel counts as horizontal: its copies lie above and below it.
        const bool point = top == bottom;
        for (int bx = point ? x : x - 1; bx <= (point ? x : x + 1); ++bx)
            for (int by = point ? top - 1 : top; by <= (point ? top + 1 : bottom); ++by)
                if (bx >= vp.left && bx <= vp.right && by >= vp.top && by <= vp.bottom) s.set(bx, by, colour);
        calls.push_back({x, top, bottom, top, false});
    };
    start(sx, sy);
    while (!calls.empty() && !escaped) {
        Call& c = calls.back();
        if (c.row > c.bottom) {
            calls.pop_back();
            continue;
        }
        const int x = c.rightNext ? c.x + 3 : c.x - 3, row = c.row;
        if (c.rightNext) ++c.row;
        c.rightNext = !c.rightNext;
        if (open(x, row)) start(x, row);  // may move `c`: not used after this
    }
    return s;
}

// Runs the fills of panels 1 to 4 on the laid-out screen, each checked against its reference.
void runAndCheckAllPanels(const std::string& what) {
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(testing::Message() << what << ", panel " << i);
        const Panel& panel = panels[i];
        activatePanel(panel);
        chooseSeed(panel);
        ViewPortType vp;
        getviewsettings(vp);
        const Snapshot before = takeSnapshot();
        const int sx = vp.left + seedX, sy = vp.top + seedY;
        bool escaped = false;
        const Snapshot expected = i == 4 ? spanFillReference(before, panel.colour, vp, sx, sy, escaped)
                                         : pixelFillReference(before, panel.colour, sx, sy, escaped);
        ASSERT_FALSE(escaped) << "the reference leaves the panel from " << seedX << "," << seedY;
        // Every pixel the reference paints was open (or the start) and lies in the frame's inside.
        const int w = panel.x2 - panel.x1 - 4, h = panel.y2 - panel.y1 - 4;
        long painted = 0;
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x) {
                if (expected.at(x, y) == before.at(x, y)) continue;
                ++painted;
                const int vx = x - vp.left, vy = y - vp.top;
                ASSERT_TRUE(vx >= 2 && vx <= w - 2 && vy >= 2 && vy <= h - 2)
                    << "the reference paints (" << vx << "," << vy << ") outside the frame's inside";
            }
        fillOfPanel(i).fill(seedX, seedY);  // returns: the fill ends
        const Snapshot after = takeSnapshot();
        long wrong = 0;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x)
                if (after.at(x, y) != expected.at(x, y) && ++wrong <= 5)
                    ADD_FAILURE() << fillOfPanel(i).name << ": colour " << after.at(x, y) << " at (" << x - vp.left
                                  << "," << y - vp.top << "), expected " << expected.at(x, y) << " (was "
                                  << before.at(x, y) << ")";
        ASSERT_EQ(wrong, 0) << fillOfPanel(i).name << " from " << seedX << "," << seedY;
        if (before.at(sx, sy) != panel.colour) {
            EXPECT_GT(painted, 0) << "the start is open, so something is painted";
        }
    }
}

// Sets the scene and start for one laid-out screen, and puts the defaults back afterwards.
class SceneTest : public ::testing::Test {
protected:
    void use(const std::string& scene, StartOption start = {}) {
        ASSERT_EQ(sceneParse(scene, activeScene), "");
        ASSERT_EQ(sceneLoad(activeScene), "");
        startOption = start;
    }
    void TearDown() override {
        activeScene = Scene{};
        startOption = StartOption{};
    }
};

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "festo_scene_" + std::to_string(::getpid()) + "_" + name;
}

// --- PNG pictures of every kind, written here with libpng's own writer ---------------------

struct PngFormat {
    const char* name;
    int colourType, depth;
    bool interlaced = false;
};

// A picture's pixel as its kind: 0 black, 1 coloured, 2 transparent but coloured, 3 faint
// (the smallest non-zero sample), 4 coloured and half transparent. The pattern mixes them.
int kindAt(int x, int y, bool hasAlpha) {
    const int k = (x * 7 + y * 13 + (x / 5) * (y / 3)) % 5;
    if (!hasAlpha && (k == 2 || k == 4)) return k == 2 ? 0 : 1;
    return k;
}
bool kindIsWall(int kind) { return kind == 1 || kind == 3 || kind == 4; }

// Writes the pattern at w x h in the given colour type and depth (palette: 4 entries, entry 2
// transparent through tRNS). setjmp for libpng's errors: nothing here changes after it.
bool writePng(const std::string& path, const PngFormat& format, int w, int h) {
    const bool palette = format.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool alpha = (format.colourType & PNG_COLOR_MASK_ALPHA) != 0 || palette;
    const int channels = palette                                          ? 1
                         : format.colourType == PNG_COLOR_TYPE_GRAY       ? 1
                         : format.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : format.colourType == PNG_COLOR_TYPE_RGB        ? 3
                                                                          : 4;
    const unsigned full = (1u << format.depth) - 1;
    std::vector<std::vector<png_byte>> rows(
        h, std::vector<png_byte>((static_cast<std::size_t>(w) * channels * format.depth + 7) / 8 + 1, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int kind = kindAt(x, y, alpha);
            std::vector<unsigned> samples(channels, 0);
            if (palette) {
                samples[0] = static_cast<unsigned>(kind == 3 ? 3 : kind == 4 ? 1 : kind);
            } else {
                const unsigned colour = kind == 0 ? 0 : kind == 3 ? 1 : full;
                const int colours = channels >= 3 ? 3 : 1;
                // One colour sample only, the others 0: a pixel is black only when all are.
                samples[(x + y) % colours] = colour;
                if (alpha) samples[channels - 1] = kind == 2 ? 0 : kind == 4 ? full / 2 : full;
            }
            for (int c = 0; c < channels; ++c) {
                const std::size_t bit = (static_cast<std::size_t>(x) * channels + c) * format.depth;
                if (format.depth == 16) {
                    rows[y][bit / 8] = static_cast<png_byte>(samples[c] >> 8);
                    rows[y][bit / 8 + 1] = static_cast<png_byte>(samples[c] & 255);
                } else {
                    rows[y][bit / 8] |= static_cast<png_byte>(samples[c] << (8 - format.depth - bit % 8));
                }
            }
        }
    std::vector<png_bytep> rowPointers;
    for (auto& r : rows) rowPointers.push_back(r.data());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, format.depth, format.colourType,
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette entries: black, white, white (transparent), a dark blue of value 1.
    png_color colours[4] = {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 1}};
    png_byte transparency[3] = {255, 255, 0};
    if (palette) {
        png_set_PLTE(png, info, colours, 4);
        png_set_tRNS(png, info, transparency, 3, nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

WallMap expectedWalls(const PngFormat& format, int w, int h) {
    const bool alpha = (format.colourType & PNG_COLOR_MASK_ALPHA) != 0 || format.colourType == PNG_COLOR_TYPE_PALETTE;
    WallMap m{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.walls[static_cast<std::size_t>(y) * w + x] = kindIsWall(kindAt(x, y, alpha));
    return m;
}

const PngFormat pngSpecs[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16},
    {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    {"rgba8-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
    {"grey1-interlaced", PNG_COLOR_TYPE_GRAY, 1, true},
};

// The walls drawn in the active panel's scene area, as a map of the area's size.
WallMap drawnWalls(const Panel& panel) {
    const SceneArea a = sceneArea(panel);
    WallMap m{a.width(), a.height(), std::vector<std::uint8_t>(static_cast<std::size_t>(a.width()) * a.height(), 0)};
    for (int y = a.top; y <= a.bottom; ++y)
        for (int x = a.left; x <= a.right; ++x)
            m.walls[static_cast<std::size_t>(y - a.top) * a.width() + (x - a.left)] = getpixel(x, y) == panel.colour;
    return m;
}

int differences(const WallMap& a, const WallMap& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.walls.size(); ++i) n += a.walls[i] != b.walls[i];
    return n;
}

// --- every scene, every fill ---------------------------------------------------------------

struct FillCase {
    std::string scene;
    int width, height;
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.scene << " at " << c.width << "x" << c.height; }

std::vector<FillCase> fillCases() {
    std::vector<FillCase> cases;
    for (const char* scene : {"figure", "square", "serpentine", "dots", "maze", "maze:123", "gaps"})
        for (const auto& [w, h] : {std::pair{320, 200}, {640, 480}, {333, 211}}) cases.push_back({scene, w, h});
    // The cheap ones, whose fills paint little of the panel, at the largest size.
    for (const char* scene : {"figure", "gaps"}) cases.push_back({scene, 7680, 4320});
    for (const char* scene : {"square", "maze", "serpentine"}) cases.push_back({scene, 1920, 1080});
    return cases;
}

class SceneFills : public SceneTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(SceneFills, EveryFillPaintsWhatItsReferencePaintsAndNothingElse) {
    const FillCase& c = GetParam();
    use(c.scene);
    const LaidOutScreen screen(c.width, c.height);
    runAndCheckAllPanels(c.scene + " at " + std::to_string(c.width) + "x" + std::to_string(c.height));
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneFills, ::testing::ValuesIn(fillCases()),
                         [](const ::testing::TestParamInfo<FillCase>& param) {
                             const FillCase& c = param.param;
                             std::string name =
                                 c.scene + "_" + std::to_string(c.width) + "x" + std::to_string(c.height);
                             for (char& ch : name)
                                 if (ch == ':') ch = '_';
                             return name;
                         });

// Starts of one's own (scene coordinates): the corners of the allowed area, pixels next to the
// completed frame and below the title's closing row, and starts on walls of every kind.
TEST_F(SceneTest, StartsOfOnesOwnInEveryScene) {
    const std::pair<int, int> starts[] = {{2, 2}, {304, 213}, {2, 100}, {3, 2}, {4, 2}, {100, 5}, {150, 99}};
    for (const char* scene : {"figure", "square", "serpentine", "dots", "maze", "gaps"})
        for (const auto& [x, y] : starts) {
            use(scene, StartOption{true, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), ""});
            const LaidOutScreen screen(640, 480);
            runAndCheckAllPanels(std::string(scene) + " from " + std::to_string(x) + "," + std::to_string(y));
            if (HasFatalFailure()) return;
        }
}

// With a start of one's own every panel holds the largest panel's figure (bottom right, where it
// is the default run's) around its own centre, so that the start lies at the same place of the
// same figure in all four; column 2 and row 11 complete the frame. Nothing else changes.
TEST_F(SceneTest, FigureWithAStartIsTheLargestPanelsFigureInEveryPanel) {
    Snapshot plain, started;
    {
        use("figure");
        const LaidOutScreen screen(640, 480);
        plain = takeSnapshot();
    }
    use("figure", StartOption{true, 10, 10, ""});
    const LaidOutScreen screen(640, 480);
    started = takeSnapshot();
    int rx = 0, ry = 0;
    defaultStart(panels[4], rx, ry);
    for (int i = 1; i <= 4; ++i) {
        const Panel& p = panels[i];
        const int w = p.x2 - p.x1 - 4, h = p.y2 - p.y1 - 4;
        int sx = 0, sy = 0;
        defaultStart(p, sx, sy);
        const SceneArea a = sceneArea(p);
        for (int y = p.y1; y <= p.y2; ++y)
            for (int x = p.x1; x <= p.x2; ++x) {
                const int vx = x - p.x1, vy = y - p.y1;
                unsigned want = plain.at(x, y);
                if ((vx == 2 && vy >= 2 && vy <= h - 2) || (vy == captionClosingRow && vx >= 2 && vx <= w - 2))
                    want = p.colour;
                else if (a.contains(vx, vy))
                    want = plain.at(panels[4].x1 + vx - (sx - rx), panels[4].y1 + vy - (sy - ry)) == panels[4].colour
                               ? p.colour
                               : 0u;
                ASSERT_EQ(started.at(x, y), want) << "panel " << i << " at " << vx << "," << vy;
                started.set(x, y, plain.at(x, y));
            }
    }
    EXPECT_EQ(started.pixels, plain.pixels) << "nothing changes outside the panels";
}

// Why column 2: without it the span fill, started where its centre columns meet column 2,
// looks 3 columns left of it, outside the viewport, and runs off the panel.
TEST_F(SceneTest, WithoutColumnTwoTheSpanFillWouldLeaveThePanel) {
    use("square");
    const LaidOutScreen screen(640, 480);
    activatePanel(panels[4]);
    ViewPortType vp;
    getviewsettings(vp);
    Snapshot s = takeSnapshot();
    bool escaped = false;
    spanFillReference(s, panels[4].colour, vp, vp.left + 5, vp.top + 50, escaped);
    EXPECT_FALSE(escaped) << "with column 2";
    for (int y = 2; y <= panels[4].y2 - panels[4].y1 - 6; ++y) s.set(vp.left + 2, vp.top + y, 0);
    spanFillReference(s, panels[4].colour, vp, vp.left + 5, vp.top + 50, escaped);
    EXPECT_TRUE(escaped) << "without column 2";
}

// --- the scenes themselves -----------------------------------------------------------------

// Open pixels of a map and their open side neighbours.
int openNeighbours(const WallMap& m, int x, int y) {
    int n = 0;
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {0, -1}, {1, 0}, {0, 1}}) {
        const int nx = x + dx, ny = y + dy;
        n += nx >= 0 && ny >= 0 && nx < m.width && ny < m.height && !m.wall(nx, ny);
    }
    return n;
}

// The open pixels reached from (x, y), with side steps only or with diagonal ones too.
std::vector<std::uint8_t> reach(const WallMap& m, int x, int y, bool diagonal) {
    std::vector<std::uint8_t> seen(m.walls.size(), 0);
    std::vector<std::pair<int, int>> pending{{x, y}};
    while (!pending.empty()) {
        const auto [px, py] = pending.back();
        pending.pop_back();
        if (px < 0 || py < 0 || px >= m.width || py >= m.height || m.wall(px, py)) continue;
        std::uint8_t& s = seen[static_cast<std::size_t>(py) * m.width + px];
        if (s) continue;
        s = 1;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx != 0) != (dy != 0) || (diagonal && dx != 0 && dy != 0)) pending.push_back({px + dx, py + dy});
    }
    return seen;
}

long countOpen(const WallMap& m) {
    long n = 0;
    for (std::uint8_t w : m.walls) n += !w;
    return n;
}

long countSeen(const std::vector<std::uint8_t>& seen) {
    long n = 0;
    for (std::uint8_t s : seen) n += s;
    return n;
}

// The grids of the real panels at a few sizes, and small ones down to a single cell.
std::vector<CellGrid> grids() {
    std::vector<CellGrid> g{{0, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 3, 0}, {1, 2, 2, 1}, {5, 4, 3, 6}};
    for (const auto& [w, h] : {std::pair{320, 200}, {640, 480}, {333, 211}}) {
        configureHeadless(w, h);
        setupScreen();
        g.push_back(cellGrid());
        closegraph();
    }
    return g;
}

TEST_F(SceneTest, SerpentineIsOneCorridorThroughEveryCell) {
    for (const CellGrid& g : grids()) {
        SCOPED_TRACE(testing::Message() << g.columns() << " x " << g.rows() << " cells");
        const WallMap m = scenePattern(SceneKind::serpentine, 0, g);
        ASSERT_EQ(m.width, 2 * g.columns() + 1);
        ASSERT_EQ(m.height, 2 * g.rows() + 1);
        const long open = countOpen(m);
        EXPECT_EQ(open, long(g.rows()) * (2 * g.columns() - 1) + (g.rows() - 1)) << "corridor pixels";
        EXPECT_EQ(countSeen(reach(m, 1, 1, false)), open) << "one connected corridor";
        int ends = 0;
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                if (m.wall(x, y)) continue;
                const int n = openNeighbours(m, x, y);
                ASSERT_LE(n, 2) << "a corridor one pixel wide, no branch, at " << x << "," << y;
                ends += n <= 1;
                if (y % 2 == 0) {
                    ASSERT_EQ(x, (y / 2) % 2 == 1 ? m.width - 2 : 1) << "the joins alternate";
                }
            }
        EXPECT_EQ(ends, open == 1 ? 1 : 2) << "a path has two ends";
    }
}

TEST_F(SceneTest, MazeIsPerfectWithCorridorsAndWallsOneCellWide) {
    for (const CellGrid& g : grids())
        for (std::uint32_t seed : {0u, 1u, 77u, 4294967295u}) {
            SCOPED_TRACE(testing::Message() << g.columns() << " x " << g.rows() << " cells, seed " << seed);
            const WallMap m = scenePattern(SceneKind::maze, seed, g);
            const long cells = long(g.columns()) * g.rows();
            for (int y = 0; y < m.height; ++y)
                for (int x = 0; x < m.width; ++x) {
                    const bool cell = x % 2 == 1 && y % 2 == 1, post = x % 2 == 0 && y % 2 == 0;
                    const bool ring = x == 0 || y == 0 || x == m.width - 1 || y == m.height - 1;
                    if (cell) {
                        ASSERT_FALSE(m.wall(x, y)) << "every cell open, at " << x << "," << y;
                    }
                    if (post || ring) {
                        ASSERT_TRUE(m.wall(x, y)) << "walls between cells, at " << x << "," << y;
                    }
                }
            // Cells and passages form a tree: connected, with one passage fewer than cells.
            EXPECT_EQ(countOpen(m), 2 * cells - 1);
            EXPECT_EQ(countSeen(reach(m, 1, 1, false)), 2 * cells - 1);
        }
}

// The maze comes from std::mt19937 and a choice of its own, so it is the same everywhere: the
// maze of seed 1 on 6 x 3 cells, pinned.
TEST_F(SceneTest, MazeIsTheSameOnEveryMachineAndDiffersBySeed) {
    const WallMap m = scenePattern(SceneKind::maze, 1, CellGrid{2, 3, 1, 1});
    std::string picture;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) picture += m.wall(x, y) ? '#' : '.';
        picture += '\n';
    }
    EXPECT_EQ(picture,
              "#############\n"
              "#.#.........#\n"
              "#.#######.###\n"
              "#.#.....#...#\n"
              "#.#.###.###.#\n"
              "#...#.......#\n"
              "#############\n");
    const CellGrid g{20, 20, 10, 10};
    EXPECT_EQ(scenePattern(SceneKind::maze, 5, g).walls, scenePattern(SceneKind::maze, 5, g).walls);
    EXPECT_NE(scenePattern(SceneKind::maze, 5, g).walls, scenePattern(SceneKind::maze, 6, g).walls);
}

TEST_F(SceneTest, GapsOpenOnlyDiagonally) {
    for (const CellGrid& g : grids()) {
        if (g.columns() < 40 || g.rows() < 4) continue;  // the real panels' grids: many chambers
        SCOPED_TRACE(testing::Message() << g.columns() << " x " << g.rows() << " cells");
        const WallMap m = scenePattern(SceneKind::gaps, 0, g);
        const int sx = 2 * g.left + 1, sy = 2 * g.up + 1;
        ASSERT_FALSE(m.wall(sx, sy)) << "the start is open";
        const auto sides = reach(m, sx, sy, false), diagonals = reach(m, sx, sy, true);
        // Side steps stay within the start's chamber; diagonal steps reach every open pixel.
        EXPECT_EQ(countSeen(diagonals), countOpen(m));
        EXPECT_LT(countSeen(sides) * 4, countOpen(m));
        int leftmost = m.width, rightmost = -1;
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                if (sides[static_cast<std::size_t>(y) * m.width + x])
                    leftmost = std::min(leftmost, x), rightmost = std::max(rightmost, x);
        EXPECT_GE(sx - leftmost, 10) << "the chamber reaches the wall on its left";
        EXPECT_EQ(rightmost - sx, 3) << "the wall 3 and 4 columns right of the start";
    }
}

// A patterned scene is the same pattern in all four panels, around each panel's default
// start, which is an open cell; the rest of the scene area is wall. Dots: one at every second
// pixel, never on the start.
TEST_F(SceneTest, PatternsAreTheSameInEveryPanelAroundTheDefaultStart) {
    for (const auto& [w, h] : {std::pair{640, 480}, {641, 351}, {320, 200}})
        for (const char* scene : {"serpentine", "maze:9", "gaps", "dots"}) {
            SCOPED_TRACE(testing::Message() << scene << " at " << w << "x" << h);
            use(scene);
            const LaidOutScreen screen(w, h);
            const CellGrid g = cellGrid();
            const WallMap pattern = scenePattern(activeScene.kind, activeScene.mazeSeed, g);
            for (int i = 1; i <= 4; ++i) {
                activatePanel(panels[i]);
                int sx = 0, sy = 0;
                defaultStart(panels[i], sx, sy);
                ASSERT_NE(getpixel(sx, sy), panels[i].colour) << "panel " << i << ": the start is open";
                const SceneArea a = sceneArea(panels[i]);
                for (int y = a.top; y <= a.bottom; ++y)
                    for (int x = a.left; x <= a.right; ++x) {
                        bool wall;
                        if (activeScene.kind == SceneKind::dots) {
                            wall = (x - sx) % 2 != 0 && (y - sy) % 2 != 0;
                        } else if (activeScene.kind == SceneKind::maze) {
                            // Each pattern pixel a block of 3 x 3, the start at its cell's centre.
                            const CellGrid mg = cellGrid(mazeScale);
                            const WallMap maze = scenePattern(SceneKind::maze, activeScene.mazeSeed, mg);
                            const int ox = x - sx + mazeScale * (2 * mg.left + 1) + 1;
                            const int oy = y - sy + mazeScale * (2 * mg.up + 1) + 1;
                            wall = ox < 0 || oy < 0 || ox / 3 >= maze.width || oy / 3 >= maze.height ||
                                   maze.wall(ox / 3, oy / 3);
                        } else {
                            const int px = x - sx + 2 * g.left + 1, py = y - sy + 2 * g.up + 1;
                            wall =
                                px < 0 || py < 0 || px >= pattern.width || py >= pattern.height || pattern.wall(px, py);
                        }
                        ASSERT_EQ(getpixel(x, y) == panels[i].colour, wall) << "panel " << i << " at " << x << "," << y;
                    }
            }
        }
}

// Outside its area a scene adds only column 2 (rows 2 to H - 2): the frame, the title and the
// rest of the screen are as the figure run leaves them without its figure. The square adds
// nothing else.
TEST_F(SceneTest, ScenesStayInTheirAreaAndSquareIsOpen) {
    Snapshot bare;
    {
        use("square");
        const LaidOutScreen screen(640, 480);
        bare = takeSnapshot();
        for (int i = 1; i <= 4; ++i) {
            activatePanel(panels[i]);
            const SceneArea a = sceneArea(panels[i]);
            for (int y = a.top; y <= a.bottom; ++y)
                for (int x = a.left; x <= a.right; ++x) ASSERT_EQ(getpixel(x, y), 0u) << "square is open";
        }
    }
    for (const char* scene : {"serpentine", "maze", "gaps", "dots"}) {
        use(scene);
        const LaidOutScreen screen(640, 480);
        const Snapshot s = takeSnapshot();
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                bool inArea = false;
                for (int i = 1; i <= 4; ++i)
                    inArea = inArea || sceneArea(panels[i]).contains(x - panels[i].x1, y - panels[i].y1);
                if (!inArea) {
                    ASSERT_EQ(s.at(x, y), bare.at(x, y)) << scene << " at " << x << "," << y;
                }
            }
    }
}

// --- PNG scenes ------------------------------------------------------------------------------

TEST_F(SceneTest, PictureOfEveryColourTypeAndDepthReadsBackItsWalls) {
    for (const PngFormat& format : pngSpecs) {
        SCOPED_TRACE(format.name);
        const std::string path = tempPath(std::string(format.name) + ".png");
        ASSERT_TRUE(writePng(path, format, 37, 23));
        WallMap read;
        ASSERT_EQ(pictureRead(path, read), "");
        EXPECT_EQ(differences(read, expectedWalls(format, 37, 23)), 0);
        std::remove(path.c_str());
    }
}

// A picture of exactly a panel's scene area maps 1:1 onto that panel; a picture of another
// size is scaled, each pixel taking the picture's pixel under its centre.
TEST_F(SceneTest, PictureMapsOneToOneAtTheAreaSizeAndScalesOtherwise) {
    for (const auto& [w, h] : {std::pair{640, 480}, {333, 211}}) {
        configureHeadless(w, h);
        setupScreen();
        const SceneArea area = sceneArea(panels[1]), area4 = sceneArea(panels[4]);
        closegraph();
        for (const PngFormat& format : {pngSpecs[0], pngSpecs[10], pngSpecs[13]}) {
            SCOPED_TRACE(testing::Message() << format.name << " at " << w << "x" << h);
            const std::string path = tempPath(std::string("area_") + format.name + ".png");
            ASSERT_TRUE(writePng(path, format, area.width(), area.height()));
            use(path);
            const LaidOutScreen screen(w, h);
            activatePanel(panels[1]);
            EXPECT_EQ(differences(drawnWalls(panels[1]), expectedWalls(format, area.width(), area.height())), 0);
            // Panel 4 is wider and taller: scaled.
            activatePanel(panels[4]);
            const WallMap source = expectedWalls(format, area.width(), area.height());
            WallMap scaled{area4.width(), area4.height(),
                           std::vector<std::uint8_t>(static_cast<std::size_t>(area4.width()) * area4.height())};
            for (int y = 0; y < scaled.height; ++y)
                for (int x = 0; x < scaled.width; ++x) {
                    const int px = static_cast<int>(std::floor((x + 0.5) * source.width / scaled.width));
                    const int py = static_cast<int>(std::floor((y + 0.5) * source.height / scaled.height));
                    scaled.walls[static_cast<std::size_t>(y) * scaled.width + x] = source.wall(px, py);
                }
            EXPECT_EQ(differences(drawnWalls(panels[4]), scaled), 0);
            runAndCheckAllPanels(format.name);
            std::remove(path.c_str());
        }
    }
}

std::string be32(std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A chunk whose length field says `declared` bytes while `data` follows, and a checksum over
// what follows (plus `crcSkew`, to spoil it).
std::string pngChunk(const char* type, const std::string& data, std::uint32_t declared, std::uint32_t crcSkew = 0) {
    const std::string body = std::string(type, 4) + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(declared) + body + be32(crc + crcSkew);
}
std::string pngChunk(const char* type, const std::string& data) {
    return pngChunk(type, data, static_cast<std::uint32_t>(data.size()));
}

const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);

// The signature and an IHDR: depth, colour type (6 RGBA, 0 grey), interlace method.
std::string pngStart(std::uint32_t w, std::uint32_t h, int depth = 8, int colourType = 0, int interlace = 0) {
    return pngSignature +
           pngChunk("IHDR", be32(w) + be32(h) + std::string{char(depth), char(colourType), 0, 0, char(interlace)});
}

// A few bytes that make a PNG's start: signature, an IHDR of the given size, an empty IDAT.
std::string pngHeader(std::uint32_t w, std::uint32_t h) { return pngStart(w, h) + pngChunk("IDAT", ""); }

// A whole 8-bit grey picture of w x h: rows with filter 0, the pixel bytes from `pixel`.
std::string pngGrey(std::uint32_t w, std::uint32_t h, const std::function<std::uint8_t(std::uint32_t)>& pixel) {
    std::string raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        raw += '\0';
        for (std::uint32_t x = 0; x < w; ++x) raw += static_cast<char>(pixel(y * w + x));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    return pngStart(w, h) + pngChunk("IDAT", packed) + pngChunk("IEND", "");
}

// deflate's stream of `text`, as zTXt and compressed iTXt hold it.
std::string deflated(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 9);
    packed.resize(size);
    return packed;
}

// The three forms of a text chunk: plain, compressed, international (compressed or not).
std::string tEXt(const std::string& keyword, const std::string& text) {
    return pngChunk("tEXt", keyword + std::string(1, '\0') + text);
}
std::string zTXt(const std::string& keyword, const std::string& text) {
    return pngChunk("zTXt", keyword + std::string(2, '\0') + deflated(text));
}
std::string iTXt(const std::string& keyword, const std::string& text, bool compressed) {
    const std::string flags{compressed ? '\1' : '\0', '\0'};
    return pngChunk("iTXt", keyword + std::string(1, '\0') + flags + "en" + std::string(1, '\0') + "Start" +
                                std::string(1, '\0') + (compressed ? deflated(text) : text));
}

TEST_F(SceneTest, UnreadableAndInvalidPicturesAreRefusedWithOneLine) {
    const std::string good = tempPath("good.png"), text = tempPath("text.png"), cut = tempPath("cut.png"),
                      huge = tempPath("huge.png"), dir = tempPath("dir.png"), empty = tempPath("empty.png");
    ASSERT_TRUE(writePng(good, pngSpecs[10], 64, 64));
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(text) << "not a picture\n";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(huge, std::ios::binary) << pngHeader(20000, 100);
    std::ofstream(empty, std::ios::binary) << "";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const struct {
        std::string path, error;
    } cases[] = {
        {tempPath("missing.png"), "cannot read it: No such file or directory"},
        {text, "not a PNG picture"},
        {empty, "not a PNG picture"},
        {dir, "cannot read it: Is a directory"},
        {cut, ""},  // libpng's own words
        {huge, "the picture is 20000x100, more than 16384 on a side or 33554432 pixels in all"},
    };
    for (const auto& c : cases) {
        Options o;
        o.screen.backend = Backend::headless;
        ASSERT_EQ(sceneParse(c.path, o.scene), "");
        const std::string reason = configureRun(o);
        ASSERT_EQ(reason.rfind("--scene " + c.path + ": ", 0), 0u) << reason;
        if (!c.error.empty()) {
            EXPECT_EQ(reason, "--scene " + c.path + ": " + c.error);
        }
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        EXPECT_GT(reason.size(), ("--scene " + c.path + ": ").size()) << "says why";
    }
    for (const std::string& p : {good, text, cut, huge, empty}) std::remove(p.c_str());
    ::rmdir(dir.c_str());
}

// --- what the fills leave: the title and the captions ---------------------------------------

// The screen's top rows (its frame and the main title, above every panel) and each panel's
// caption band (rows 3 to 10, columns 3 to W - 2 of its viewport), as palette indices.
std::string titleAndCaptions(const Snapshot& s) {
    std::string out;
    for (int y = 0; y < panels[1].y1; ++y)
        for (int x = 0; x < s.width; ++x) out += static_cast<char>(s.at(x, y));
    for (int i = 1; i <= 4; ++i)
        for (int y = 3; y <= 10; ++y)
            for (int x = 3; x <= panels[i].x2 - panels[i].x1 - 6; ++x)
                out += static_cast<char>(s.at(panels[i].x1 + x, panels[i].y1 + y));
    return out;
}

// Writes walls as an 8-bit grey PNG (white: wall).
bool writeWalls(const std::string& path, const WallMap& walls) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<std::size_t>(walls.width));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, walls.width, walls.height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < walls.height; ++y) {
        for (int x = 0; x < walls.width; ++x) row[static_cast<std::size_t>(x)] = walls.wall(x, y) ? 255 : 0;
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// One-pixel lines, 8-connected (Bresenham): closed outlines to a fill to side neighbours.
void drawLine(WallMap& m, int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int error = dx + dy;;) {
        m.walls[static_cast<std::size_t>(y0) * m.width + x0] = 1;
        if (x0 == x1 && y0 == y1) return;
        const int twice = 2 * error;
        if (twice >= dy) error += dy, x0 += sx;
        if (twice <= dx) error += dx, y0 += sy;
    }
}

// A thin-line picture of w x h, and a point inside its outline; (1, 1) lies outside.
struct ThinPicture {
    WallMap walls;
    int insideX, insideY;
};

ThinPicture thinPicture(const std::string& shape, int w, int h) {
    ThinPicture p{WallMap{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0)}, w / 2, h / 2};
    const int cx = w / 2, cy = h / 2, r = std::min(w, h) / 3;
    if (shape == "circle") {  // the midpoint circle
        for (int x = 0, y = r, d = 1 - r; x <= y; ++x) {
            for (const auto& [a, b] : {std::pair{x, y}, {y, x}, {-x, y}, {-y, x}, {x, -y}, {y, -x}, {-x, -y}, {-y, -x}})
                p.walls.walls[static_cast<std::size_t>(cy + b) * w + (cx + a)] = 1;
            if (d < 0) d += 2 * x + 3;
            else d += 2 * (x - y) + 5, --y;
        }
    } else if (shape == "diamond") {  // diagonals at 45 degrees
        drawLine(p.walls, cx, cy - r, cx + r, cy), drawLine(p.walls, cx + r, cy, cx, cy + r);
        drawLine(p.walls, cx, cy + r, cx - r, cy), drawLine(p.walls, cx - r, cy, cx, cy - r);
    } else if (shape == "triangle") {  // shallow and steep diagonals
        drawLine(p.walls, w / 8, h / 8, 7 * w / 8, h / 2), drawLine(p.walls, 7 * w / 8, h / 2, w / 8, 7 * h / 8);
        drawLine(p.walls, w / 8, 7 * h / 8, w / 8, h / 8);
        p.insideX = w / 4;
    } else {  // a one-pixel frame
        drawLine(p.walls, w / 8, h / 8, 7 * w / 8, h / 8), drawLine(p.walls, 7 * w / 8, h / 8, 7 * w / 8, 7 * h / 8);
        drawLine(p.walls, 7 * w / 8, 7 * h / 8, w / 8, 7 * h / 8), drawLine(p.walls, w / 8, 7 * h / 8, w / 8, h / 8);
    }
    return p;
}

// Every scene, a picture, an edited scene and starts of one's own outside the figure: once the
// four fills are done, the main title and the captions are those of the default run, pixel for
// pixel (a fill that reached the title's rows would paint round the letters in their colour).
TEST_F(SceneTest, FillsLeaveTheTitleAndTheCaptionsAsTheDefaultRunDoes) {
    std::string expected;
    {
        use("figure");
        const LaidOutScreen screen(640, 480);
        runFills(false);
        expected = titleAndCaptions(takeSnapshot());
    }
    const std::string picture = tempPath("captions.png");
    ASSERT_TRUE(writeWalls(picture, thinPicture("circle", 640, 480).walls));
    const struct {
        std::string scene;
        StartOption start;
        bool edited;
    } cases[] = {
        {"square", {}, false},
        {"dots", {}, false},
        {"serpentine", {}, false},
        {"maze", {}, false},
        {"maze:42", {}, false},
        {"gaps", {}, false},
        {picture, {}, false},
        {picture, {true, 5, 5, ""}, false},
        {"figure", {true, 20, 40, ""}, false},
        {"figure", {true, 2, 2, ""}, false},
        {"square", {true, 150, 2, ""}, false},
        {"square", {}, true},
        {"figure", {true, 10, 10, ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scene << (c.start.given ? " from a start of its own" : "")
                                        << (c.edited ? ", edited" : ""));
        use(c.scene, c.start);
        const LaidOutScreen screen(640, 480);
        if (c.edited) {  // a stroke in panel 1, in its scene area, across to its right edge
            SceneEditor editor;
            editorBegin(editor);
            editorHandle(editor, PointerEvent{PointerAction::press, 1, 40, 60, false});
            editorHandle(editor, PointerEvent{PointerAction::release, 1, 400, 60, false});
        }
        runFills(false);
        const std::string after = titleAndCaptions(takeSnapshot());
        ASSERT_EQ(after.size(), expected.size());
        long wrong = 0;
        for (std::size_t i = 0; i < after.size(); ++i) wrong += after[i] != expected[i];
        EXPECT_EQ(wrong, 0) << "title or caption pixels changed";
    }
    std::remove(picture.c_str());
}

// --- pictures keep their walls ----------------------------------------------------------------

// The open pixels reached from (x, y) of the active panel's scene area by side steps.
std::vector<std::uint8_t> areaReach(const Panel& panel, int x, int y) {
    const SceneArea a = sceneArea(panel);
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(a.width()) * a.height(), 0);
    std::vector<std::pair<int, int>> pending{{x, y}};
    while (!pending.empty()) {
        const auto [px, py] = pending.back();
        pending.pop_back();
        if (!a.contains(px, py) || getpixel(px, py) == panel.colour) continue;
        std::uint8_t& here = seen[static_cast<std::size_t>(py - a.top) * a.width() + (px - a.left)];
        if (here) continue;
        here = 1;
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {0, -1}, {1, 0}, {0, 1}}) pending.push_back({px + dx, py + dy});
    }
    return seen;
}

// A closed outline of one-pixel lines stays closed in every panel, whether the picture is
// scaled down, up, or down along one axis and up along the other: the point inside it (mapped
// as --start maps it) is open and reaches neither the point outside it nor the area's edge.
TEST_F(SceneTest, ThinOutlinesInAPictureStayClosedInEveryPanel) {
    for (const auto& [pw, ph] : {std::pair{320, 200}, {640, 480}, {1920, 1080}})
        for (const char* shape : {"circle", "diamond", "triangle", "frame"}) {
            const ThinPicture thin = thinPicture(shape, pw, ph);
            const std::string path = tempPath(std::string("thin_") + shape + ".png");
            ASSERT_TRUE(writeWalls(path, thin.walls));
            for (const auto& [w, h] : {std::pair{640, 480}, {320, 200}, {1920, 1080}}) {
                SCOPED_TRACE(testing::Message() << shape << " " << pw << "x" << ph << " on " << w << "x" << h);
                use(path);
                const LaidOutScreen screen(w, h);
                for (int i = 1; i <= 4; ++i) {
                    activatePanel(panels[i]);
                    startOption = StartOption{true, static_cast<std::int16_t>(thin.insideX),
                                              static_cast<std::int16_t>(thin.insideY), ""};
                    int ix = 0, iy = 0, ox = 0, oy = 0;
                    startInPanel(panels[i], ix, iy);
                    startOption = StartOption{true, 1, 1, ""};
                    startInPanel(panels[i], ox, oy);
                    ASSERT_NE(getpixel(ix, iy), panels[i].colour) << "panel " << i << ": the inside is open";
                    const std::vector<std::uint8_t> inside = areaReach(panels[i], ix, iy);
                    const SceneArea a = sceneArea(panels[i]);
                    EXPECT_FALSE(inside[static_cast<std::size_t>(oy - a.top) * a.width() + (ox - a.left)])
                        << "panel " << i << ": the inside reaches the outside";
                    bool edge = false;
                    for (int x = 0; x < a.width(); ++x)
                        edge = edge || inside[static_cast<std::size_t>(x)] ||
                               inside[static_cast<std::size_t>(a.height() - 1) * a.width() + x];
                    EXPECT_FALSE(edge) << "panel " << i << ": the inside reaches the area's edge";
                }
                startOption = StartOption{};
            }
            std::remove(path.c_str());
        }
}

// --- one start, one place -------------------------------------------------------------------

// A start of one's own lies at the same point of the scene in every panel: the 9 x 9 pixels
// around it are the same walls in all four (on the figure's outline in all four, inside it in
// all four, ...), and the pixel fills of panels 1 to 3 paint the same pixels around it.
TEST_F(SceneTest, AStartLiesAtTheSamePointOfTheSceneInEveryPanel) {
    const std::pair<int, int> starts[] = {{92, 102}, {95, 109}, {90, 102}, {150, 99}, {2, 2}, {304, 213}, {60, 7}};
    for (const char* scene : {"figure", "square", "dots", "serpentine", "maze", "maze:42", "gaps"})
        for (const auto& [sx, sy] : starts) {
            SCOPED_TRACE(testing::Message() << scene << " from " << sx << "," << sy);
            use(scene, StartOption{true, static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy), ""});
            const LaidOutScreen screen(640, 480);
            std::string around[5];
            for (int i = 1; i <= 4; ++i) {
                activatePanel(panels[i]);
                int x = 0, y = 0;
                startInPanel(panels[i], x, y);
                ASSERT_TRUE(sceneArea(panels[i]).contains(x, y)) << "panel " << i;
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx)
                        around[i] += sceneArea(panels[i]).contains(x + dx, y + dy)
                                         ? (getpixel(x + dx, y + dy) == panels[i].colour ? '#' : '.')
                                         : '?';
            }
            for (int i = 1; i <= 3; ++i) {
                // Where a smaller panel's area ends, only the pixels inside both are compared.
                for (std::size_t k = 0; k < around[4].size(); ++k)
                    if (around[i][k] != '?' && around[4][k] != '?') {
                        ASSERT_EQ(around[i][k], around[4][k]) << "panel " << i << " differs at " << k;
                    }
            }
        }
}

// --- mazes that every fill can walk -----------------------------------------------------------

// The pixels a fill paints, as offsets from its start: the same set for all four fills, and
// every open pixel of the scene area (a perfect maze reaches them all).
TEST_F(SceneTest, EveryFillPaintsTheWholeMazeAndTheSamePixels) {
    for (const char* scene : {"maze", "maze:42", "maze:7", "maze:4294967295"})
        for (const auto& [w, h] : {std::pair{320, 200}, {333, 211}, {640, 480}, {1024, 768}}) {
            SCOPED_TRACE(testing::Message() << scene << " at " << w << "x" << h);
            use(scene);
            const LaidOutScreen screen(w, h);
            std::vector<std::pair<int, int>> painted[5];
            for (int i = 1; i <= 4; ++i) {
                activatePanel(panels[i]);
                chooseSeed(panels[i]);
                const SceneArea a = sceneArea(panels[i]);
                std::vector<std::pair<int, int>> open;
                for (int y = a.top; y <= a.bottom; ++y)
                    for (int x = a.left; x <= a.right; ++x)
                        if (getpixel(x, y) != panels[i].colour) open.push_back({x - seedX, y - seedY});
                fillOfPanel(i).fill(seedX, seedY);
                for (const auto& [x, y] : open)
                    if (getpixel(x + seedX, y + seedY) == panels[i].colour) painted[i].push_back({x, y});
                EXPECT_EQ(painted[i].size(), open.size()) << fillOfPanel(i).name << " leaves open pixels";
                EXPECT_GT(open.size(), std::size_t{1000});
            }
            for (int i = 2; i <= 4; ++i) EXPECT_EQ(painted[i], painted[1]) << fillOfPanel(i).name;
        }
}

// The text chunks of the keywords asked for are kept in every form, before or after the image
// data, at most pngMaxTexts of them, in file order: a text or, where libpng could not give one
// within the limits, the reason; the rest is skipped and the picture reads as ever.
TEST_F(SceneTest, PngReadKeepsTheTextsOfTheKeywordsAskedFor) {
    const std::string small = pngGrey(4, 4, [](std::uint32_t i) { return static_cast<std::uint8_t>(i * 16); });
    const std::size_t ihdrEnd = 8 + 25, iendAt = small.size() - 12;
    std::string texts = tEXt("festo-start", std::string(pngMaxTextBytes, '7')) + tEXt("Comment", "x") +
                        tEXt("festo-start", std::string(pngMaxTextBytes + 1, '1')) + zTXt("festo-start", "1,2") +
                        pngChunk("prVt", "abc") + tEXt("festo-startx", "9,9") + iTXt("festo-start", "3,4", true);
    for (int k = 0; k < pngMaxTexts; ++k) texts += tEXt("festo-start", std::to_string(k));
    const std::string last = iTXt("festo-start", "beyond", false);
    for (const bool afterTheData : {false, true}) {
        SCOPED_TRACE(afterTheData ? "after the image data" : "before the image data");
        const std::string data = small.substr(ihdrEnd, iendAt - ihdrEnd);
        const std::string bytes =
            small.substr(0, ihdrEnd) + (afterTheData ? data + texts : texts + data) + last + small.substr(iendAt);
        const std::string path = tempPath("texts.png");
        std::ofstream(path, std::ios::binary) << bytes;
        PngRgba picture, plain;
        ASSERT_EQ(pngRead(path, picture, {"festo-start"}), "");
        ASSERT_EQ(pngRead(path, plain), "");
        EXPECT_EQ(picture.pixels, plain.pixels);
        EXPECT_TRUE(plain.texts.empty()) << "no keyword asked for, none kept";
        EXPECT_EQ(plain.textsFound, 0);
        ASSERT_EQ(picture.texts.size(), static_cast<std::size_t>(pngMaxTexts));
        EXPECT_EQ(picture.textsFound, pngMaxTexts + 5);
        const struct {
            const char *chunk, *text, *problem;
        } kept[pngMaxTexts] = {{"tEXt", "7777777777777777777777777777777777777777777777777777777777777777", ""},
                               {"tEXt", "", "the text is longer than 64 bytes"},
                               {"zTXt", "1,2", ""},
                               {"iTXt", "3,4", ""},
                               {"tEXt", "0", ""},
                               {"tEXt", "1", ""},
                               {"tEXt", "2", ""},
                               {"tEXt", "3", ""}};
        for (std::size_t i = 0; i < picture.texts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(picture.texts[i].keyword, "festo-start");
            EXPECT_EQ(picture.texts[i].chunk, kept[i].chunk);
            EXPECT_EQ(picture.texts[i].text, kept[i].text);
            EXPECT_EQ(picture.texts[i].problem, kept[i].problem);
        }
        std::remove(path.c_str());
    }
}

// Files made to cost memory or time, each refused by the real program with exit code 2 and one
// line, holding at most 100 MB at its peak. Without the checks the text chunks took 2.1 GB and
// the empty 16384x2048 header 272 MB (and ended with 203 under a memory limit).
TEST_F(SceneTest, HostilePicturesAreRefusedCheaply) {
    const std::string timeProgram = "/usr/bin/time";  // Debian's package time; scripts/festo.sh installs it
    ASSERT_EQ(::access(timeProgram.c_str(), X_OK), 0) << timeProgram << " is needed to weigh the runs";
    const std::uint32_t huge = 0x7FFFFFFF;
    std::mt19937 noise(7);
    const std::string bigNoise = pngGrey(2048, 2048, [&](std::uint32_t) { return static_cast<std::uint8_t>(noise()); });
    const std::string bigBlack = pngGrey(4096, 4096, [](std::uint32_t) { return 0; });
    const std::string small = pngGrey(16, 16, [](std::uint32_t i) { return static_cast<std::uint8_t>(i); });
    const std::size_t ihdrEnd = 8 + 25;  // where the first chunk after IHDR starts
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;  // a part of the line that says why
    } cases[] = {
        {"text-chunk-of-2g", pngStart(16, 16) + be32(huge) + "tEXtabcd", "ends before its picture"},
        {"ztxt-chunk-of-2g", pngStart(16, 16) + be32(huge) + "zTXtabcd", "ends before its picture"},
        {"private-chunk-of-2g", pngStart(16, 16) + be32(huge) + "prVtabcd", "ends before its picture"},
        {"idat-of-2g", pngStart(16, 16) + be32(huge) + "IDATabcd", "ends before its picture"},
        {"16384x2048-rgba16-no-data", pngStart(16384, 2048, 16, 6) + pngChunk("IDAT", "") + pngChunk("IEND", ""),
         "too short for the data of a 16384x2048 picture"},
        {"16384x2048-interlaced-no-data", pngStart(16384, 2048, 16, 6, 1) + pngChunk("IDAT", ""),
         "too short for the data"},
        {"side-beyond-the-limit", pngHeader(16385, 1), "the picture is 16385x1, more than 16384 on a side"},
        {"width-of-2g", pngHeader(huge, 1), "more than 16384 on a side"},
        {"pixels-beyond-the-limit", pngHeader(8192, 4097), "33554432 pixels in all"},
        {"truncated-idat", bigNoise.substr(0, bigNoise.size() / 2), "ends before its picture"},
        {"truncated-idat-of-a-black-picture", bigBlack.substr(0, bigBlack.size() / 2), "too short for the data"},
        {"bad-crc-in-ihdr", pngSignature + pngChunk("IHDR", be32(16) + be32(16) + std::string{8, 0, 0, 0, 0}, 13, 1),
         "CRC error"},
        {"bad-crc-in-idat", small.substr(0, ihdrEnd) + pngChunk("IDAT", small.substr(ihdrEnd + 8, 20), 20, 1),
         "CRC error"},
        {"not-a-png", "GIF89a" + std::string(100, 'x'), "not a PNG picture"},
        {"signature-only", pngSignature, "ends before its picture"},
        {"signature-cut", pngSignature.substr(0, 5), "not a PNG picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath(std::string(c.name) + ".png");
        std::ofstream(path, std::ios::binary) << c.bytes;
        WallMap walls;
        const std::string reason = pictureRead(path, walls);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(walls.walls.size(), 0u);
        // GNU time reports the program's own peak: the kernel's count for a process spawned
        // from this one would start from this process's size.
        const std::string err = tempPath("hostile.err"), peak = tempPath("hostile.peak");
        const ProgramExit run =
            runProgram({timeProgram, "-f", "%M", "-o", peak, FESTO_BINARY, "--headless", "--scene", path}, "/dev/null",
                       err, std::chrono::seconds(30));
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(readWholeFile(err), "festo: --scene " + path + ": " + reason + "\n");
        // Its last line; a line about the exit status comes before it.
        std::string kib = readWholeFile(peak);
        kib = kib.substr(kib.rfind('\n', kib.size() - 2) + 1);
        EXPECT_LT(std::stol(kib), 100 * 1024) << "KiB at the peak";
        for (const std::string& p : {path, err, peak}) std::remove(p.c_str());
    }
}

// --- the start a picture keeps -------------------------------------------------------------

// A 20 x 10 grey picture, one wall pixel at 5,5, with `before` between its header and its
// image data and `after` between the image data and its end.
std::string startPicture(const std::string& before, const std::string& after) {
    const std::string plain =
        pngGrey(20, 10, [](std::uint32_t i) { return static_cast<std::uint8_t>(i == 105 ? 255 : 0); });
    const std::size_t ihdrEnd = 8 + 25, iendAt = plain.size() - 12;
    return plain.substr(0, ihdrEnd) + before + plain.substr(ihdrEnd, iendAt - ihdrEnd) + after + plain.substr(iendAt);
}

// Where each fill started: the first trace row of each panel.
std::string tracedStarts(const std::string& trace) {
    std::string starts;
    std::istringstream rows(trace);
    std::string row;
    std::vector<std::string> seen;
    while (std::getline(rows, row)) {
        const std::string panel = row.substr(0, row.find(','));
        if (panel == "panel" || std::find(seen.begin(), seen.end(), panel) != seen.end()) continue;
        seen.push_back(panel);
        starts += row + "\n";
    }
    return starts;
}

// A festo-start chunk is read as any PNG reader reads a text chunk: before or after the image
// data, plain, compressed or international; the program then starts exactly where --start with
// its text starts. A chunk that cannot be used is refused with exit code 2 and one line naming
// it, never replaced by the default start; --start beside it wins, and the chunk is not read.
TEST(PictureStartChunk, ReadAsAPngReaderReadsItOrRefusedWithOneLine) {
    const auto packedStart = [](std::size_t bytes) {
        return pngChunk("zTXt", "festo-start" + std::string(2, '\0') + deflated(std::string(bytes, '1')));
    };
    const std::string badDeflate = pngChunk("zTXt", "festo-start" + std::string(2, '\0') + "not deflate data");
    const std::string packedText = deflated("3,4");
    const std::string cutDeflate =
        pngChunk("zTXt", "festo-start" + std::string(2, '\0') + packedText.substr(0, packedText.size() - 3));
    const std::string badCrc = pngChunk("tEXt", "festo-start" + std::string(1, '\0') + "3,4", 15, 1);
    const std::string unknownMethod =
        pngChunk("iTXt", "festo-start" + std::string{'\0', '\2', '\0'} + "en" + std::string(2, '\0') + "3,4");
    const std::string fs = "festo-start", chunk = "festo: --scene %: festo-start chunk";
    const std::string longer = ": the text is longer than 64 bytes\n";
    const std::string endsEarly = " (zTXt): the compressed text ends early or is longer than 1024 bytes\n";
    const std::string xy = "\": expected X,Y in the picture's own pixels, e.g. 100,80\n";
    const std::string outside = chunk + " 20,4: outside the scene at 320x200, x must be 0 to 19 and y 0 to 9\n";
    const std::string two = "festo: --scene %: 2 festo-start chunks, where a picture keeps one start\n";
    const std::vector<std::string> start12x7{"--start", "12,7"};
    const struct {
        const char* name;
        std::string before, after;  // chunks before and after the image data
        std::vector<std::string> args;
        const char* startsAs;  // the --start whose run this one equals ("" the default start); nullptr: refused
        std::string line;      // refused: how the line on stderr starts (% the file)
    } cases[] = {
        {"no-chunk", "", "", {}, "", ""},
        {"text-before-the-data", tEXt(fs, "3,4"), "", {}, "3,4", ""},
        {"text-after-the-data", "", tEXt(fs, "3,4"), {}, "3,4", ""},
        {"compressed", zTXt(fs, "12,7"), "", {}, "12,7", ""},
        {"compressed-after-the-data", "", zTXt(fs, "12,7"), {}, "12,7", ""},
        {"international", iTXt(fs, "12,7", false), "", {}, "12,7", ""},
        {"international-compressed", "", iTXt(fs, "12,7", true), {}, "12,7", ""},
        {"text-of-64-bytes", tEXt(fs, std::string(61, '0') + "3,4"), "", {}, "3,4", ""},
        {"other-keywords", tEXt("Comment", "3,4") + zTXt("festo-startx", "3,4"), "", {}, "", ""},
        {"on-a-wall", tEXt(fs, "5,5"), "", {}, "5,5", ""},
        {"text-of-65-bytes", tEXt(fs, "3,4" + std::string(62, '0')), "", {}, nullptr, chunk + " (tEXt)" + longer},
        {"compressed-of-65-bytes", zTXt(fs, std::string(62, '0') + "3,4"), "", {}, nullptr, chunk + " (zTXt)" + longer},
        {"compressed-of-64-kilobytes", "", packedStart(64 << 10), {}, nullptr, chunk + endsEarly},
        {"compressed-of-8-megabytes", packedStart(8 << 20), "", {}, nullptr, chunk + " (zTXt): the chunk is "},
        {"compressed-damaged", badDeflate, "", {}, nullptr, chunk + " (zTXt): incorrect header check\n"},
        {"compressed-cut-short", cutDeflate, "", {}, nullptr, chunk + endsEarly},
        {"international-unknown-method", unknownMethod, "", {}, nullptr, chunk + " (iTXt): bad compression info\n"},
        {"checksum-wrong", badCrc, "", {}, nullptr, chunk + " (tEXt): CRC error\n"},
        {"no-x-y", tEXt(fs, "3;4"), "", {}, nullptr, chunk + " \"3;4" + xy},
        {"empty", "", iTXt(fs, "", false), {}, nullptr, chunk + " \"" + xy},
        {"not-one-line", zTXt(fs, "3,4\nx"), "", {}, nullptr, chunk + " \"3,4\\nx" + xy},
        {"outside-the-picture", tEXt(fs, "20,4"), "", {}, nullptr, outside},
        {"two-before", tEXt(fs, "3,4") + tEXt(fs, "3,4"), "", {}, nullptr, two},
        {"one-before-one-after", tEXt(fs, "3,4"), iTXt(fs, "12,7", true), {}, nullptr, two},
        {"start-given", tEXt(fs, "3,4"), "", start12x7, "12,7", ""},
        {"start-given-beside-a-damaged-one", badDeflate, "", start12x7, "12,7", ""},
        {"start-given-beside-two", tEXt(fs, "3;4"), tEXt(fs, "99,99"), start12x7, "12,7", ""},
    };
    const std::string path = tempPath("start-chunk.png"), plainPath = tempPath("start-plain.png");
    const std::string trace = tempPath("start.csv"), err = tempPath("start.err");
    std::ofstream(plainPath, std::ios::binary) << startPicture("", "");
    const auto run = [&](const std::string& scene, const std::vector<std::string>& more) {
        std::vector<std::string> args{FESTO_BINARY, "--headless", "--size", "320x200", "--speed",
                                      "max",        "--scene",    scene,    "--trace", trace};
        args.insert(args.end(), more.begin(), more.end());
        std::remove(trace.c_str());
        const ProgramExit exit = runProgram(args, "/dev/null", err, std::chrono::seconds(30));
        EXPECT_FALSE(exit.hung);
        return exit.exitCode;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << startPicture(c.before, c.after);
        const int code = run(path, c.args);
        const std::string line = readWholeFile(err), starts = tracedStarts(readWholeFile(trace));
        if (c.startsAs == nullptr) {
            std::string expected = c.line;
            expected.replace(expected.find('%'), 1, path);
            EXPECT_EQ(code, 2);
            EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
            continue;
        }
        EXPECT_EQ(code, 0) << line;
        EXPECT_EQ(line, "");
        ASSERT_EQ(
            run(plainPath, *c.startsAs ? std::vector<std::string>{"--start", c.startsAs} : std::vector<std::string>{}),
            0);
        EXPECT_NE(starts, "");
        EXPECT_EQ(starts, tracedStarts(readWholeFile(trace))) << "as with --start " << c.startsAs;
    }
    for (const std::string& p : {path, plainPath, trace, err}) std::remove(p.c_str());
}

// --- the command line ------------------------------------------------------------------------

ParseOutcome parse(const std::vector<std::string>& args, Options& options) {
    std::vector<const char*> argv{"festo"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(SceneOptions, ScenesAndStartsThatAreAccepted) {
    const struct {
        std::vector<std::string> args;
        SceneKind kind;
        std::uint32_t mazeSeed;
        bool startGiven;
        int x, y;
    } cases[] = {
        {{}, SceneKind::figure, defaultMazeSeed, false, 0, 0},
        {{"--scene", "figure"}, SceneKind::figure, defaultMazeSeed, false, 0, 0},
        {{"--scene", "square"}, SceneKind::square, defaultMazeSeed, false, 0, 0},
        {{"--scene", "serpentine"}, SceneKind::serpentine, defaultMazeSeed, false, 0, 0},
        {{"--scene", "dots"}, SceneKind::dots, defaultMazeSeed, false, 0, 0},
        {{"--scene", "maze"}, SceneKind::maze, 1, false, 0, 0},
        {{"--scene", "maze:0"}, SceneKind::maze, 0, false, 0, 0},
        {{"--scene=maze:4294967295"}, SceneKind::maze, 4294967295u, false, 0, 0},
        {{"--scene", "gaps"}, SceneKind::gaps, defaultMazeSeed, false, 0, 0},
        {{"--scene", "walls/Mine.PNG"}, SceneKind::picture, defaultMazeSeed, false, 0, 0},
        {{"--scene", "maze:1.png"}, SceneKind::picture, defaultMazeSeed, false, 0, 0},
        {{"--start", "2,2"}, SceneKind::figure, defaultMazeSeed, true, 2, 2},
        {{"--start", "304,213"}, SceneKind::figure, defaultMazeSeed, true, 304, 213},
        {{"--size", "320x200", "--start", "144,73"}, SceneKind::figure, defaultMazeSeed, true, 144, 73},
        {{"--start", "3824,2132", "--size", "7680x4320"}, SceneKind::figure, defaultMazeSeed, true, 3824, 2132},
        {{"--edit", "--start", "0,0"}, SceneKind::figure, defaultMazeSeed, true, 0, 0},
        {{"--scene", "any.png", "--start", "5000,5000"}, SceneKind::picture, defaultMazeSeed, true, 5000, 5000},
    };
    for (const auto& c : cases) {
        Options o;
        const ParseOutcome r = parse(c.args, o);
        ASSERT_TRUE(r.run) << r.error;
        EXPECT_EQ(o.scene.kind, c.kind);
        EXPECT_EQ(o.scene.mazeSeed, c.mazeSeed);
        EXPECT_EQ(o.start.given, c.startGiven);
        EXPECT_EQ(o.start.x, c.x);
        EXPECT_EQ(o.start.y, c.y);
    }
    Options o;
    ASSERT_TRUE(parse({"--scene", "walls/Mine.PNG"}, o).run);
    EXPECT_EQ(o.scene.path, "walls/Mine.PNG") << "the file is read by configureRun, not while parsing";
}

TEST(SceneOptions, MistakesGiveOneLineAndExitCode2) {
    const std::string names = ": expected figure, square, serpentine, dots, maze, maze:N, gaps or FILE.png";
    const std::string seeds = ": expected maze:N with N from 0 to 4294967295";
    const std::string xy = ": expected X,Y in the scene's own coordinates, e.g. 100,80";
    const std::string range = ": outside the scene at 640x480, x must be 2 to 304 and y 2 to 213";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--scene", "circle"}, "--scene circle" + names},
        {{"--scene", ""}, "--scene " + names},
        {{"--scene", "Maze"}, "--scene Maze" + names},
        {{"--scene", "png"}, "--scene png" + names},
        {{"--scene"}, "--scene: 1 required NAME missing"},
        {{"--scene", "maze:"}, "--scene maze:" + seeds},
        {{"--scene", "maze:-1"}, "--scene maze:-1" + seeds},
        {{"--scene", "maze:4294967296"}, "--scene maze:4294967296" + seeds},
        {{"--scene", "maze:99999999999999999999999"}, "--scene maze:99999999999999999999999" + seeds},
        {{"--scene", "maze: 7"}, "--scene maze: 7" + seeds},
        {{"--start", "10"}, "--start 10" + xy},
        {{"--start", "10,"}, "--start 10," + xy},
        {{"--start", ",10"}, "--start ,10" + xy},
        {{"--start", "10,20,30"}, "--start 10,20,30" + xy},
        {{"--start", "-5,20"}, "--start -5,20" + xy},
        {{"--start", "10;20"}, "--start 10;20" + xy},
        {{"--start"}, "--start: 1 required X,Y missing"},
        {{"--start", "1,20"}, "--start 1,20" + range},
        {{"--start", "305,20"}, "--start 305,20" + range},
        {{"--start", "10,1"}, "--start 10,1" + range},
        {{"--scene", "maze", "--start", "10,214"}, "--start 10,214" + range},
        {{"--start", "99999999999999,5"}, "--start 99999999999999,5" + range},
        {{"--size", "320x200", "--start", "145,20"},
         "--start 145,20: outside the scene at 320x200, x must be 2 to 144 and y 2 to 73"},
        {{"--edit", "--start", "0,212"},
         "--start 0,212: outside the scene at 640x480, x must be 0 to 302 and y 0 to 211"},
    };
    for (const auto& c : cases) {
        Options o;
        const ParseOutcome r = parse(c.args, o);
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        EXPECT_FALSE(r.run) << args;
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_EQ(r.error, c.error) << args;
        EXPECT_EQ(r.output, "") << args;
    }
}

// The start's limits come from the panel table computed before graphics; it is the one that
// setupScreen lays out, at every width and at heights around every blank-height boundary.
TEST(SceneOptions, PanelTableBeforeGraphicsIsTheLaidOutOne) {
    for (const auto& [w, h] : {std::pair{320, 200}, {321, 201}, {640, 480}, {1023, 767}, {7680, 4320}, {7679, 4319}}) {
        const std::array<Panel, 5> table = panelTableFor(w - 1, h - 1, fontBlankHeight);
        const LaidOutScreen screen(w, h);
        EXPECT_EQ(textheight(" "), fontBlankHeight);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(table[i].x1, panels[i].x1);
            EXPECT_EQ(table[i].y1, panels[i].y1);
            EXPECT_EQ(table[i].x2, panels[i].x2);
            EXPECT_EQ(table[i].y2, panels[i].y2);
            EXPECT_EQ(table[i].title, panels[i].title);
            EXPECT_EQ(table[i].colour, panels[i].colour);
        }
    }
}

TEST(SceneOptions, HelpNamesBothOptions) {
    Options o;
    const ParseOutcome help = parse({"--help"}, o);
    for (const char* word : {"--scene", "--start", "serpentine", "maze:N", "FILE.png", "X,Y"})
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
}

}  // namespace
