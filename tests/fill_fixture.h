// fill_fixture.h - a headless screen with a drawn scene, for the tests of the fills.
//
// A scene is a picture of characters laid into the active viewport at (0, 0):
//   '#' a pixel in fillColour (wall), '.' background (0), 'o' another colour (4),
//   ' ' nothing drawn there (background as well).
// runFill() performs one fill with the trace switched on and returns what happened: the rows of
// the trace (the painting order), the calls on the pixel operations, the virtual time spent.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "fills.h"
#include "graph.h"
#include "node_memory.h"
#include "pixel_access.h"
#include "screen_config.h"
#include "trace.h"

namespace fillfixture {

using Xy = std::pair<int, int>;

constexpr int wallColour = 2;   // fillColour in every scene
constexpr int otherColour = 4;  // some other panel's colour: fillable

struct TraceRow {
    int panel = 0;
    long step = 0;
    int x = 0, y = 0;
    bool span = false;
    int top = 0, bottom = 0;
    long depth = 0;
    std::uint64_t timeMs = 0;  // whole milliseconds (a decimal time cut to them)
    std::string time;          // time_ms as written: "15", or "7.5" once the speed was scaled
};

inline std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.push_back("");
    return fields;
}

// The rows of a trace file; the header row is checked and left out.
inline std::vector<TraceRow> readTrace(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::vector<TraceRow> rows;
    if (!std::getline(in, line)) {
        ADD_FAILURE() << "empty trace " << path;
        return rows;
    }
    EXPECT_EQ(line, "panel,step,x,y,top,bottom,depth,time_ms");
    while (std::getline(in, line)) {
        const std::vector<std::string> f = splitCsv(line);
        if (f.size() != 8) {
            ADD_FAILURE() << "trace row with " << f.size() << " fields: " << line;
            continue;
        }
        TraceRow r;
        r.panel = std::stoi(f[0]);
        r.step = std::stol(f[1]);
        r.x = std::stoi(f[2]);
        r.y = std::stoi(f[3]);
        r.span = !f[4].empty();
        EXPECT_EQ(f[4].empty(), f[5].empty()) << line;
        if (r.span) r.top = std::stoi(f[4]), r.bottom = std::stoi(f[5]);
        r.depth = std::stol(f[6]);
        r.timeMs = std::stoull(f[7]);
        r.time = f[7];
        rows.push_back(r);
    }
    return rows;
}

// A file name of its own for each test (parameterised names contain '/'), with the process id,
// since death tests and parallel runs share the directory.
inline std::string tracePathFor(const char* tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + tag;
    for (char& c : name)
        if (c == '/') c = '_';
    return ::testing::TempDir() + "festo_" + name + "_" + std::to_string(::getpid()) + ".csv";
}

struct FillOutcome {
    std::vector<TraceRow> rows;
    long plots = 0, reads = 0, spans = 0, steps = 0;
    std::uint64_t elapsedMs = 0;
    long nodesAfter = 0;

    std::vector<Xy> order() const {
        std::vector<Xy> xy;
        for (const TraceRow& r : rows) xy.push_back({r.x, r.y});
        return xy;
    }
    std::vector<long> depths() const {
        std::vector<long> d;
        for (const TraceRow& r : rows) d.push_back(r.depth);
        return d;
    }
    long maxDepth() const {
        long m = 0;
        for (const TraceRow& r : rows) m = std::max(m, r.depth);
        return m;
    }
};

// Opens a headless screen of w x h with the key script, makes (left, top) to (right, bottom)
// the clipped viewport, fillColour wallColour, the line style solid and 3 wide.
inline void openScene(int w, int h, int left, int top, int right, int bottom, const std::string& keys = "") {
    ScreenOptions o;
    o.width = w, o.height = h, o.backend = Backend::headless, o.keys = keys;
    ASSERT_EQ(configureScreen(o).reason, "");
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    ASSERT_EQ(graphresult(), grOk);
    setlinestyle(0, 0, 3);
    setviewport(left, top, right, bottom, 1);
    setcolor(wallColour);
    fillColour = wallColour;
    LineSettingsType settings;
    getlinesettings(settings);
    lineThickness = static_cast<std::int16_t>(settings.thickness);
    paceConfigure(normalSpeed, false);  // "+" and "-" of an earlier scene change the speed
}

// Draws the picture with its top left character at (x0, y0) of the viewport; the picture may
// reach left of or above the viewport (so a hole can start at (0, 0) inside its wall).
inline void drawPicture(const std::vector<std::string>& picture, int x0 = 0, int y0 = 0) {
    ViewPortType view;
    getviewsettings(view);
    setviewport(view.left, view.top, view.right, view.bottom, 0);
    for (int y = 0; y < static_cast<int>(picture.size()); ++y)
        for (int x = 0; x < static_cast<int>(picture[y].size()); ++x) {
            const char c = picture[y][x];
            if (c == '#') putpixel(x0 + x, y0 + y, wallColour);
            if (c == 'o') putpixel(x0 + x, y0 + y, otherColour);
            if (c == '.') putpixel(x0 + x, y0 + y, 0);
        }
    setviewport(view.left, view.top, view.right, view.bottom, view.clip);
}

// The viewport's pixels from (x0, y0), w x h: '#' for fillColour, '.' for anything else.
inline std::vector<std::string> readPicture(int w, int h, int x0 = 0, int y0 = 0) {
    std::vector<std::string> picture;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) row += getpixel(x0 + x, y0 + y) == static_cast<unsigned>(wallColour) ? '#' : '.';
        picture.push_back(row);
    }
    return picture;
}

// A rectangle of background w x h at (x0, y0) inside a wall `wall` pixels thick.
inline std::vector<std::string> walledHole(int w, int h, int wall = 3) {
    std::vector<std::string> picture(static_cast<std::size_t>(h + 2 * wall),
                                     std::string(static_cast<std::size_t>(w + 2 * wall), '#'));
    for (int y = wall; y < wall + h; ++y)
        for (int x = wall; x < wall + w; ++x) picture[y][x] = '.';
    return picture;
}

// Draws a hole of w x h at (0, 0) of the viewport inside a wall `wall` pixels thick.
inline void drawHole(int w, int h, int wall = 3) { drawPicture(walledHole(w, h, wall), -wall, -wall); }

// Runs fill(seed) with the trace on and collects what it did.
inline FillOutcome runFill(FillFunction fill, int seedX, int seedY, const char* traceName = "trace") {
    FillOutcome run;
    const std::string path = tracePathFor(traceName);
    EXPECT_EQ(traceOpen(path), "");
    traceBeginPanel(1);
    const PixelCounts before = pixelCounts();
    const std::uint64_t start = clockMs();
    fill(static_cast<std::int16_t>(seedX), static_cast<std::int16_t>(seedY));
    run.elapsedMs = clockMs() - start;
    run.plots = pixelCounts().plots - before.plots;
    run.reads = pixelCounts().reads - before.reads;
    run.spans = pixelCounts().spans - before.spans;
    run.steps = pixelCounts().steps - before.steps;
    run.nodesAfter = nodesInUse();
    traceClose();
    run.rows = readTrace(path);
    std::remove(path.c_str());
    return run;
}

inline std::string joined(const std::vector<std::string>& picture) {
    std::string text = "\n";
    for (const std::string& row : picture) text += row + "\n";
    return text;
}

// The fills of the table for which `pick` holds, in panel order.
inline std::vector<FillEntry> fillsWhere(bool (*pick)(const FillEntry&)) {
    std::vector<FillEntry> fills;
    for (const FillEntry& f : fillTable)
        if (pick(f)) fills.push_back(f);
    return fills;
}
inline bool anyFill(const FillEntry&) { return true; }
// Paint pixel by pixel, one wait per painted pixel (every fill but the span fill).
inline bool paintsPixels(const FillEntry& f) { return f.fill != fillSpans; }
// Keep their pending points in a container of heap nodes.
inline bool keepsAContainer(const FillEntry& f) { return f.fill == fillByQueue || f.fill == fillByStack; }
// Nest once per pixel or span on a stack of their own (deep_stack.h).
inline bool nestsDeeply(const FillEntry& f) { return f.fill == fillRecursive || f.fill == fillSpans; }

// A test's name for a fill of the table: its code name ("fillByQueue").
inline std::string fillCaseName(const ::testing::TestParamInfo<FillEntry>& info) { return info.param.name; }

// Every test starts on a fresh headless screen of 640 x 480 with the viewport (100, 50) to
// (399, 349), room for every scene, and ends with graphics closed, node requests never failing
// and the screen configuration back to a plain headless one, whatever the test changed.
class FillTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void TearDown() override {
        if (isOpen_) closegraph();
        isOpen_ = false;
        failNodeRequestsAfter(-1, NodeFailure::halt);
        ScreenOptions plain;
        plain.backend = Backend::headless;
        configureScreen(plain);
    }
    // Opens the standard screen anew (closing the one open), with the key script.
    void open(const std::string& keys = "") { openSized(640, 480, 100, 50, 399, 349, keys); }
    // Opens a w x h screen anew with (left, top) to (right, bottom) the clipped viewport.
    void openSized(int w, int h, int left, int top, int right, int bottom, const std::string& keys = "") {
        openScene(w, h, left, top, right, bottom, keys);
        isOpen_ = !HasFatalFailure();
    }

private:
    bool isOpen_ = false;
};

// A FillTest run once for each fill of the table that its INSTANTIATE picks: GetParam() is the
// fill's entry, fill() its function.
class EachFill : public FillTest, public ::testing::WithParamInterface<FillEntry> {
protected:
    FillFunction fill() const { return GetParam().fill; }
    const char* fillName() const { return GetParam().name; }
};

}  // namespace fillfixture

// How GoogleTest shows a fill of the table in its messages.
inline void PrintTo(const FillEntry& f, std::ostream* out) { *out << f.name; }
