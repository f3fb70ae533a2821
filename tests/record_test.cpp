// --record and --plot, run as the program does them and read back independently: the GIF
// through giflib's decoder (DGifSlurp), frame by frame against the trace's times; the last
// frame against the composed canvas and, with --plain, against the screenshot; the chart
// through libpng. Whole runs are headless (the virtual clock), at 320x200 to stay quick.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app_screen.h"
#include "chart.h"
#include "composer.h"
#include "demo.h"
#include "gif_decode.h"
#include "graph.h"
#include "key_help.h"
#include "keyboard.h"
#include "layout.h"
#include "panel_status.h"
#include "run_program.h"

namespace {

std::string pathFor(const std::string& name) {
    return ::testing::TempDir() + "festo_record_" + std::to_string(::getpid()) + "_" + name;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program with `arguments`; its exit code (-1 when it did not exit).
int runFesto(const std::string& arguments) {
    const std::string command = std::string(FESTO_BINARY) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The trace's time_ms column, in microseconds.
std::vector<std::uint64_t> traceTimesUs(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    std::vector<std::uint64_t> times;
    while (std::getline(in, line)) times.push_back(std::stoull(line.substr(line.rfind(',') + 1)) * 1000);
    return times;
}

// Each frame's start in microseconds from the first: the sums of the delays before it.
std::vector<std::uint64_t> frameStartsUs(const DecodedGif& gif) {
    std::vector<std::uint64_t> starts;
    std::uint64_t at = 0;
    for (const GifFrame& frame : gif.frames) {
        starts.push_back(at);
        at += static_cast<std::uint64_t>(frame.delayCs) * 10000;
    }
    starts.push_back(at);  // the end
    return starts;
}

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

RgbImage readPng(const std::string& path) {
    RgbImage out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb = std::move(rgb);
    return out;
}

std::vector<std::uint8_t> asRgb(const std::vector<std::uint8_t>& indices) {
    std::vector<std::uint8_t> rgb;
    for (const std::uint8_t i : indices) {
        const Rgb c = defaultPalette()[i];
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    return rgb;
}

class Record : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& path : {gif, trace, png, plot}) std::remove(path.c_str());
    }
    std::string gif = pathFor("run.gif"), trace = pathFor("run.csv"), png = pathFor("shot.png"),
                plot = pathFor("plot.png");
};

// A whole run: each step's row of the trace opens a frame, or falls into one that began less
// than 20 ms before it (pictures that close are merged), so every frame starts where the trace
// says its picture was made; no frame is shorter than 20 ms; and the delays add up to the paced
// time of the run: the last row's time, the last span's 75 ms, and the final picture's 20 ms
// at least.
TEST_F(Record, FramesFollowTheTraceAndAddUpToThePacedTime) {
    ASSERT_EQ(runFesto("--headless --size 320x200 --record " + gif + " --trace " + trace), 0);
    const DecodedGif played = decodeGif(fileBytes(gif));
    ASSERT_EQ(played.error, "");
    const std::vector<std::uint64_t> times = traceTimesUs(trace);
    ASSERT_FALSE(times.empty());
    const std::uint64_t endUs = times.back() + 75000;
    ASSERT_GT(played.frames.size(), endUs / 100000) << "frames at least every 100 ms";
    for (std::size_t i = 0; i < played.frames.size(); ++i) ASSERT_GE(played.frames[i].delayCs, 2) << "frame " << i;
    const std::vector<std::uint64_t> starts = frameStartsUs(played);
    for (const std::uint64_t t : times) {
        // The last frame that starts by t (with the 5 ms of rounding) began less than 20 ms before.
        const auto after = std::upper_bound(starts.begin(), starts.end() - 1, t + 5000);
        ASSERT_NE(after, starts.begin());
        EXPECT_LT(t + 5000 - *(after - 1), 25000u) << "the step at " << t << " us has no frame of its own";
    }
    const std::uint64_t lastStart = starts[starts.size() - 2];
    const std::uint64_t expectedEnd = std::max(endUs, lastStart + 20000);
    EXPECT_NEAR(static_cast<double>(starts.back()), static_cast<double>(expectedEnd), 10000.0);
}

std::uint64_t totalCs(const DecodedGif& gif) {
    std::uint64_t total = 0;
    for (const GifFrame& frame : gif.frames) total += static_cast<std::uint64_t>(frame.delayCs);
    return total;
}

// A key scripted as far ahead as the script allows: the final wait, in which nothing changes,
// is cut to an hour (a few images), so the run ends at once; without the cut it would write
// images for 292,000 years of waiting.
TEST_F(Record, AKeyFarAheadCutsTheStillnessToAnHour) {
    ASSERT_EQ(runFesto("--headless --size 320x200 --record " + gif), 0);
    const DecodedGif plain = decodeGif(fileBytes(gif), false);
    ASSERT_EQ(plain.error, "");
    const ProgramExit ended = runProgram(
        {FESTO_BINARY, "--headless", "--size", "320x200", "--record", gif, "--keys", "9223372036854775:enter"},
        "/dev/null", "/dev/null", std::chrono::seconds(30));
    ASSERT_FALSE(ended.hung);
    ASSERT_EQ(ended.exitCode, 0);
    const DecodedGif far = decodeGif(fileBytes(gif), false);
    ASSERT_EQ(far.error, "");
    EXPECT_LE(far.frames.size(), plain.frames.size() + 6);
    // The normal end's last frame lasts 20 ms; the far key's lasts the hour.
    EXPECT_NEAR(static_cast<double>(totalCs(far)), static_cast<double>(totalCs(plain)) - 2 + 360000, 3.0);
}

// What one image of a recording may cost: changes far apart (a panel's pixel and the strip's
// numbers, the four panels of a race) are images of their own, so no image but the first
// spans the canvas between them; and a whole run's file stays small.
TEST_F(Record, ChangesFarApartAreImagesOfTheirOwn) {
    const struct {
        const char* arguments;
        std::size_t mostBytes;
    } runs[] = {{"--size 640x480", 400000}, {"--size 320x200 --race", 400000}, {"--size 1920x1080", 5000000}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments);
        ASSERT_EQ(runFesto(std::string("--headless ") + run.arguments + " --record " + gif), 0);
        const std::vector<std::uint8_t> bytes = fileBytes(gif);
        EXPECT_LT(bytes.size(), run.mostBytes);
        const DecodedGif played = decodeGif(bytes, false);
        ASSERT_EQ(played.error, "");
        const long canvas = static_cast<long>(played.width) * played.height;
        long large = 0;
        for (std::size_t i = 1; i < played.frames.size(); ++i) {
            const PixelBox& b = played.frames[i].box;
            large += static_cast<long>(b.x2 - b.x1 + 1) * (b.y2 - b.y1 + 1) > canvas / 8;
        }
        EXPECT_LE(large, 2) << "images over an eighth of the canvas, of " << played.frames.size();
    }
}

// With --plain the recording is the screen alone, and its last frame is the screenshot.
TEST_F(Record, PlainLastFrameIsTheScreenshot) {
    ASSERT_EQ(runFesto("--headless --size 320x200 --plain --record " + gif + " --screenshot " + png), 0);
    const DecodedGif played = decodeGif(fileBytes(gif));
    ASSERT_EQ(played.error, "");
    const RgbImage shot = readPng(png);
    ASSERT_EQ(played.width, shot.width);
    ASSERT_EQ(played.height, shot.height);
    EXPECT_TRUE(asRgb(played.frames.back().canvas) == shot.rgb);
}

// In process: the last frame is the canvas as composed at the final wait ("done"), the strip
// beside the screen included.
TEST_F(Record, LastFrameIsTheComposedCanvas) {
    ScreenOptions o;
    o.width = 320, o.height = 200, o.backend = Backend::headless, o.recordPath = gif;
    ASSERT_EQ(configureScreen(o).reason, "");
    setupScreen();
    runFills(false);
    viewSetFinished();
    readKey();  // Enter: the final picture is composed as the wait begins
    const Framebuffer canvas = programComposer().canvas;
    std::vector<std::uint8_t> canvasPixels;  // row after row, without the rows' padding
    for (int y = 0; y < canvas.height; ++y)
        canvasPixels.insert(canvasPixels.end(), canvas.row(y), canvas.row(y) + canvas.width);
    closegraph();
    EXPECT_FALSE(programComposer().open) << "the recording's composer is closed with the screen";
    ASSERT_EQ(configureScreen(ScreenOptions{}).reason, "");
    const DecodedGif played = decodeGif(fileBytes(gif));
    ASSERT_EQ(played.error, "");
    ASSERT_EQ(played.width, canvas.width);
    ASSERT_EQ(played.height, canvas.height);
    EXPECT_GT(canvas.width, 320) << "the strip beside the screen";
    EXPECT_TRUE(played.frames.back().canvas == canvasPixels);
}

// How many pixels of the image are within 24 of the colour in each channel.
long pixelsNear(const RgbImage& image, ChartColour c) {
    long count = 0;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        if (std::abs(image.rgb[i] - c.r) < 24 && std::abs(image.rgb[i + 1] - c.g) < 24 &&
            std::abs(image.rgb[i + 2] - c.b) < 24)
            ++count;
    return count;
}

// A break (255) and a runtime error (203) end the recording where the run was: a complete GIF
// as long as the run so far, and a chart of the fills so far.
TEST_F(Record, AnAbnormalEndLeavesAGifAndAChartOfTheRunSoFar) {
    ASSERT_EQ(runFesto("--headless --size 320x200 --keys 3000:break --record " + gif + " --plot " + plot), 255);
    DecodedGif played = decodeGif(fileBytes(gif));
    ASSERT_EQ(played.error, "");
    EXPECT_NEAR(static_cast<double>(frameStartsUs(played).back()), 3000000.0, 25000.0);
    RgbImage chart = readPng(plot);
    EXPECT_EQ(chart.width, ChartOptions{}.width);
    EXPECT_GT(pixelsNear(chart, chartSeriesOfPanel(1).colour), 200) << "the first fill's line, under way";

    // The queue's 100th node fails in panel 2: panel 1's line and part of panel 2's.
    ASSERT_EQ(runFesto("--headless --size 320x200 --fail-node-after 100 --record " + gif + " --plot " + plot), 203);
    played = decodeGif(fileBytes(gif));
    ASSERT_EQ(played.error, "");
    EXPECT_GT(played.frames.size(), 10u);
    chart = readPng(plot);
    EXPECT_EQ(chart.height, ChartOptions{}.height);
    EXPECT_GT(pixelsNear(chart, chartSeriesOfPanel(1).colour), 200);
}

// The chart of a whole run: the chart's size, a line in each panel's colour.
TEST_F(Record, PlotHasEachPanelsColour) {
    ASSERT_EQ(runFesto("--headless --size 320x200 --speed max --plot " + plot), 0);
    const RgbImage chart = readPng(plot);
    ASSERT_EQ(chart.width, ChartOptions{}.width);
    ASSERT_EQ(chart.height, ChartOptions{}.height);
    for (int panel = 1; panel <= 4; ++panel)
        EXPECT_GT(pixelsNear(chart, chartSeriesOfPanel(panel).colour), 200) << "panel " << panel;
}

// The canvas's pixels inside box, row after row.
std::vector<std::uint8_t> pixelsIn(const GifFrame& frame, int width, const PixelBox& box) {
    std::vector<std::uint8_t> pixels;
    for (int y = box.y1; y <= box.y2; ++y)
        for (int x = box.x1; x <= box.x2; ++x) pixels.push_back(frame.canvas[static_cast<std::size_t>(y) * width + x]);
    return pixels;
}

// The canvas pixels of the keys line of a headless 320x200 recording, as the program lays it out.
PixelBox keysLineBox() {
    viewBeginWords(mainTitle, keyHelp());
    const CanvasLayout layout = headlessLayout(320, 200, false);
    const std::vector<StripRow> rows = stripText(programComposer().view, layout.columns, layout.legend);
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (stripRowString(rows[r]).find("speed") != std::string::npos) return stripRowBox(layout, static_cast<int>(r));
    ADD_FAILURE() << "no keys line";
    return {};
}

// A key's effect on the strip (a speed, a pause, a change of mode) is in the picture made as
// the key is taken, at every speed: the keys line first changes within one step of the key
// falling due (300 ms), and the GIF's spreading of that picture's regions over its frame (20 ms
// a region, a race's five 100 ms), not after the key's own wait (800 ms at 1/8).
TEST_F(Record, AKeysEffectShowsOnTheStripInTheNextFrame) {
    const struct {
        const char* options;
        const char* keys;
        std::uint64_t lateMs;  // a step that reads the key, and the frame's spread
    } cases[] = {
        {"--speed 1/8", "300:plus", 120 + 60},   {"--speed 1/4", "300:minus", 60 + 60},
        {"--speed 8", "300:minus", 2 + 60},      {"--speed 1/8", "300:space", 120 + 60},
        {"--speed 1/8 --step", "300:g", 0 + 60}, {"--speed 1/8 --race", "300:plus", 120 + 100},
    };
    const PixelBox keys = keysLineBox();
    ASSERT_FALSE(keys.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.keys);
        ASSERT_EQ(runFesto(std::string("--headless --size 320x200 ") + c.options + " --keys '" + c.keys +
                           " 3000:break' --record " + gif),
                  255);
        const DecodedGif played = decodeGif(fileBytes(gif));
        ASSERT_EQ(played.error, "");
        const std::vector<std::uint64_t> starts = frameStartsUs(played);
        const std::vector<std::uint8_t> before = pixelsIn(played.frames.front(), played.width, keys);
        std::size_t changed = 1;
        while (changed < played.frames.size() && pixelsIn(played.frames[changed], played.width, keys) == before)
            ++changed;
        ASSERT_LT(changed, played.frames.size()) << "the keys line never changed";
        EXPECT_GE(starts[changed], 300000u);
        EXPECT_LE(starts[changed], 300000u + c.lateMs * 1000) << "frame " << changed;
    }
}

// An output that cannot be written: refused before anything is drawn, or, failing during the
// run (a full device), the run ends with 2.
TEST_F(Record, UnwritableOutputsEndWith2) {
    EXPECT_EQ(runFesto("--headless --record /nonexistent/dir/r.gif"), 2);
    EXPECT_EQ(runFesto("--headless --plot /nonexistent/dir/p.png"), 2);
    EXPECT_EQ(runFesto("--headless --size 320x200 --record /dev/full"), 2);
    EXPECT_EQ(runFesto("--headless --size 320x200 --plot /dev/full"), 2);
}

}  // namespace
