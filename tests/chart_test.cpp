// The waiting-points chart, decoded from its PNG bytes: size and format, every series's colour,
// peaks at the height of their value (also a one-sample peak among millions), round axis ends,
// text, series with no or only zero samples, sizes refused, and the fonts it needs.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart.h"
#include "outputs.h"

namespace fs = std::filesystem;

namespace {

// The chart's code is linked in here: it is handed the program's calls as the module's loader
// hands them.
constexpr ChartModuleCalls programCalls{outputWriteAll};
[[maybe_unused]] const bool callsHanded = festoChartRenderer(chartModuleInterface, &programCalls) != nullptr;

struct Image {
    int width = 0, height = 0;
    bool rgb = false;                   // colour, no alpha channel
    std::vector<unsigned char> pixels;  // RGB, row by row

    ChartColour at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

bool operator==(ChartColour a, ChartColour b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Decodes with libpng's simplified reader; an image of width 0 if the bytes are no PNG.
Image decodePng(const std::vector<unsigned char>& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Image out;
    if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size())) return out;
    out.rgb = (image.format & PNG_FORMAT_FLAG_COLOR) && !(image.format & PNG_FORMAT_FLAG_ALPHA);
    image.format = PNG_FORMAT_RGB;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

Image render(const std::vector<ChartSeries>& series, const ChartOptions& options = {}) {
    std::vector<unsigned char> png;
    const std::string reason = chartRenderPng(series, options, png);
    EXPECT_EQ(reason, "");
    return decodePng(png);
}

// Pixels of exactly this colour inside the plot area.
long countInPlot(const Image& image, const ChartFrame& f, ChartColour colour) {
    long count = 0;
    for (int y = static_cast<int>(f.top); y <= static_cast<int>(f.bottom); ++y)
        for (int x = static_cast<int>(f.left); x <= static_cast<int>(f.right); ++x) count += image.at(x, y) == colour;
    return count;
}

// The highest row of the plot area holding the colour in columns x - 1 to x + 1, or -1.
int topOfColour(const Image& image, const ChartFrame& f, int x, ChartColour colour) {
    for (int y = static_cast<int>(f.top); y <= static_cast<int>(f.bottom); ++y)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.at(x + dx, y) == colour) return y;
    return -1;
}

// The four fills' series with shapes like those of a run: depth climbing to a few thousand,
// a queue of a few hundred, a stack of a few thousand, a few dozen open spans.
std::vector<ChartSeries> realisticRun() {
    std::vector<ChartSeries> series;
    for (int panel = 1; panel <= 4; ++panel) series.push_back(chartSeriesOfPanel(panel));
    for (long long s = 0; s < 4000; ++s) {
        series[0].samples.push_back({s, s * 3 / 4 + (s % 97)});
        series[1].samples.push_back({s, static_cast<long long>(300 * std::sin(3.14159 * s / 4000.0))});
        series[2].samples.push_back({s, s < 2500 ? s + s / 5 : 3000 - (s - 2500) * 2});
    }
    for (long long s = 0; s < 160; ++s) series[3].samples.push_back({s, 10 + (s * 7) % 31});
    return series;
}

TEST(Chart, PanelSeriesNameTheFillAndCarryThePanelColour) {
    const struct {
        const char* name;
        ChartColour colour;
    } expected[] = {
        {"fillRecursive: nesting depth", {0xAA, 0, 0}},
        {"fillByQueue: queue size", {0, 0, 0xAA}},
        {"fillByStack: stack size", {0, 0xAA, 0}},
        {"fillSpans: open spans", {0xFF, 0xFF, 0x55}},
    };
    for (int panel = 1; panel <= 4; ++panel) {
        const ChartSeries s = chartSeriesOfPanel(panel);
        EXPECT_EQ(s.name, expected[panel - 1].name);
        EXPECT_TRUE(s.colour == expected[panel - 1].colour) << "panel " << panel;
        EXPECT_TRUE(s.samples.empty());
    }
}

TEST(Chart, IsAnRgbPngOfTheSizeAskedWithEverySeriesColourInThePlot) {
    const std::vector<ChartSeries> series = realisticRun();
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{640, 360}, std::pair{1000, 1000}}) {
        ChartOptions options;
        options.width = width;
        options.height = height;
        const Image image = render(series, options);
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        EXPECT_TRUE(image.rgb);
        const ChartFrame f = chartFrameOf(series, options);
        EXPECT_LT(0, f.left);
        EXPECT_LT(f.right, width);
        EXPECT_LT(0, f.top);
        EXPECT_LT(f.bottom, height);
        for (const ChartSeries& s : series)
            EXPECT_GT(countInPlot(image, f, s.colour), 100) << s.name << " at " << width << "x" << height;
    }
}

// The step axis ends at the last step; the waiting axis at a round number above the peak: a
// multiple of the tick step (linear) or a power of ten (logarithmic).
TEST(Chart, AxesEndAtRoundNumbers) {
    const struct {
        ChartScale scale;
        long long lastStep, peak;
        double stepMax, waitingMax;
    } cases[] = {
        {ChartScale::linear, 2530, 2425, 2530, 2500},
        {ChartScale::linear, 338809, 337735, 338809, 350000},
        {ChartScale::linear, 40, 20, 40, 20},
        {ChartScale::linear, 3, 3, 5, 5},
        {ChartScale::logarithmic, 2530, 2425, 10000, 10000},
        {ChartScale::logarithmic, 100, 1000, 100, 1000},
        {ChartScale::logarithmic, 9, 0, 10, 10},
    };
    for (const auto& c : cases) {
        ChartSeries s = chartSeriesOfPanel(1);
        s.samples = {{0, 1}, {c.lastStep / 2, c.peak}, {c.lastStep, 0}};
        ChartOptions options;
        options.waitingScale = c.scale;
        options.stepScale = c.scale;
        const ChartFrame f = chartFrameOf({s}, options);
        EXPECT_EQ(f.stepMax, c.stepMax) << "last step " << c.lastStep;
        EXPECT_EQ(f.waitingMax, c.waitingMax) << "peak " << c.peak;
    }
}

// The share axis runs from 0 to 100 % of the region painted whatever the steps: a fill of 40
// steps and one of 2500 both end at its right edge, where the step axis squeezes the short one
// into its left 2 %.
TEST(Chart, TheShareAxisSpreadsEveryFillAcrossThePlot) {
    const long long shortSteps = 40, longSteps = 2500;
    std::vector<ChartSeries> bySteps{chartSeriesOfPanel(4), chartSeriesOfPanel(1)};
    std::vector<ChartSeries> byShare = bySteps;
    for (long long s = 0; s <= shortSteps; ++s) {
        bySteps[0].samples.push_back({s, 10});
        byShare[0].samples.push_back({s * chartShareAxisEnd / shortSteps, 10});
    }
    for (long long s = 0; s <= longSteps; ++s) {
        bySteps[1].samples.push_back({s, 100});
        byShare[1].samples.push_back({s * chartShareAxisEnd / longSteps, 100});
    }
    struct Case {
        ChartXAxis axis;
        const std::vector<ChartSeries>* series;
        double xMax;
        bool shortReachesTheRightHalf;
    };
    for (const Case& c : {Case{ChartXAxis::share, &byShare, static_cast<double>(chartShareAxisEnd), true},
                          Case{ChartXAxis::steps, &bySteps, static_cast<double>(longSteps), false}}) {
        ChartOptions options;
        options.xAxis = c.axis;
        options.stepScale = ChartScale::logarithmic;  // the share axis is linear all the same
        if (c.axis == ChartXAxis::steps) options.stepScale = ChartScale::linear;
        const ChartFrame f = chartFrameOf(*c.series, options);
        EXPECT_EQ(f.stepMax, c.xMax);
        EXPECT_EQ(f.stepScale, ChartScale::linear);
        EXPECT_DOUBLE_EQ(chartX(f, c.xMax / 2), (f.left + f.right) / 2) << "the axis's middle is its half";
        const Image image = render(*c.series, options);
        ASSERT_GT(image.width, 0);
        ChartFrame rightHalf = f;
        rightHalf.left = std::round((f.left + f.right) / 2);
        rightHalf.right -= 2;  // the end marks aside
        ChartFrame leftPart = f;
        leftPart.right = std::round(f.left + (f.right - f.left) * 0.03);
        EXPECT_EQ(countInPlot(image, rightHalf, (*c.series)[0].colour) > 0, c.shortReachesTheRightHalf);
        EXPECT_GT(countInPlot(image, leftPart, (*c.series)[0].colour), 0);
        EXPECT_GT(countInPlot(image, rightHalf, (*c.series)[1].colour), 0) << "the long fill reaches the right";
    }
}

// A plateau at `peak` in the middle of each series: the drawn line's top in that column lies at
// the row of the peak's value, on both kinds of waiting axis.
TEST(Chart, PeaksAreDrawnAtTheHeightOfTheirValue) {
    for (ChartScale scale : {ChartScale::linear, ChartScale::logarithmic}) {
        std::vector<ChartSeries> series;
        const long long peaks[] = {1800, 240, 1000, 37};
        for (int panel = 1; panel <= 4; ++panel) {
            series.push_back(chartSeriesOfPanel(panel));
            for (long long s = 0; s <= 1000; ++s)
                series.back().samples.push_back({s, std::abs(s - 500) < 5 ? peaks[panel - 1] : peaks[panel - 1] / 4});
        }
        ChartOptions options;
        options.waitingScale = scale;
        const Image image = render(series, options);
        const ChartFrame f = chartFrameOf(series, options);
        const int x = static_cast<int>(std::lround(chartX(f, 500)));
        for (int i = 0; i < 4; ++i) {
            const int top = topOfColour(image, f, x, series[i].colour);
            EXPECT_NEAR(top, chartY(f, static_cast<double>(peaks[i])), 2.0) << series[i].name;
        }
        if (scale == ChartScale::linear) {
            // On a linear axis, 1800 stands 7.5 times as high above the axis as 240.
            const double high = f.bottom - topOfColour(image, f, x, series[0].colour);
            const double low = f.bottom - topOfColour(image, f, x, series[1].colour);
            EXPECT_NEAR(high / low, 7.5, 0.3);
        }
    }
}

// Millions of samples, one of them far above all the others: the reduction per pixel column
// keeps it, and the whole chart still renders.
TEST(Chart, AOneSamplePeakAmongMillionsIsDrawn) {
    std::vector<ChartSeries> series;
    const long long n = 3'000'000, spikeAt = 1'234'567;
    for (int panel = 1; panel <= 4; ++panel) {
        ChartSeries s = chartSeriesOfPanel(panel);
        s.samples.reserve(n);
        for (long long step = 0; step < n; ++step) s.samples.push_back({step, 1000 * panel + (step % 50)});
        series.push_back(std::move(s));
    }
    series[1].samples[spikeAt].waiting = 50'000;
    ChartOptions options;
    options.waitingScale = ChartScale::linear;
    const Image image = render(series, options);
    ASSERT_EQ(image.width, options.width);
    const ChartFrame f = chartFrameOf(series, options);
    const int x = static_cast<int>(std::lround(chartX(f, spikeAt)));
    EXPECT_NEAR(topOfColour(image, f, x, series[1].colour), chartY(f, 50'000), 2.0);
    for (const ChartSeries& s : series) EXPECT_GT(countInPlot(image, f, s.colour), 500) << s.name;
}

TEST(Chart, SeriesWithNoOrOnlyZeroSamplesRender) {
    ChartSeries zeros = chartSeriesOfPanel(2);
    for (long long step = 0; step < 500; ++step) zeros.samples.push_back({step, 0});
    ChartSeries single = chartSeriesOfPanel(3);
    single.samples = {{7, 3}};
    const struct {
        const char* what;
        std::vector<ChartSeries> series;
        int drawn;  // index of a series whose colour must show in the plot, or -1
    } cases[] = {
        {"no series", {}, -1},
        {"four empty series",
         {chartSeriesOfPanel(1), chartSeriesOfPanel(2), chartSeriesOfPanel(3), chartSeriesOfPanel(4)},
         -1},
        {"all zero", {chartSeriesOfPanel(1), zeros}, 1},
        {"one sample", {single}, -1},
    };
    for (const auto& c : cases) {
        const Image image = render(c.series);
        EXPECT_EQ(image.width, ChartOptions{}.width) << c.what;
        if (c.drawn < 0 || image.width == 0) continue;
        const ChartFrame f = chartFrameOf(c.series, {});
        const ChartColour colour = c.series[static_cast<std::size_t>(c.drawn)].colour;
        // Zero sits on the step axis: the line runs along the plot's bottom edge.
        EXPECT_NEAR(topOfColour(image, f, static_cast<int>(f.left) + 2, colour), f.bottom, 2.0) << c.what;
    }
}

// Dark pixels above the plot, where only the title is when there are no series.
long titlePixels(const std::string& title) {
    ChartOptions options;
    options.title = title;
    const Image image = render({}, options);
    const ChartFrame f = chartFrameOf({}, options);
    long dark = 0;
    for (int y = 0; y < static_cast<int>(f.top) - 4; ++y)
        for (int x = 0; x < image.width; ++x) {
            const ChartColour c = image.at(x, y);
            dark += c.r < 0x60 && c.g < 0x60 && c.b < 0x60;
        }
    return dark;
}

TEST(Chart, TheTitleIsSetInText) {
    EXPECT_GT(titlePixels("Points waiting in each fill, step by step"), 500);
    EXPECT_GT(
        titlePixels("A title much longer than any chart of this width could ever hold on a single line of its own"),
        500);
    EXPECT_EQ(titlePixels(""), 0);
}

TEST(Chart, SizesOutsideTheLimitsAreRefusedWithAReason) {
    const struct {
        int width, height;
    } sizes[] = {{chartMinWidth - 1, 720}, {1280, chartMinHeight - 1}, {chartMaxSide + 1, 720}, {0, 0}, {-5, 720}};
    for (const auto& size : sizes) {
        ChartOptions options;
        options.width = size.width;
        options.height = size.height;
        std::vector<unsigned char> png{1, 2, 3};
        const std::string reason = chartRenderPng(realisticRun(), options, png);
        EXPECT_NE(reason.find(std::to_string(size.width) + "x" + std::to_string(size.height)), std::string::npos)
            << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos);
        EXPECT_TRUE(png.empty());
    }
}

// The directory of the font test. Its death-test children run the test again from the start,
// each in a process of its own: they inherit the name from the parent through the environment.
fs::path fontTestDir() {
    if (const char* inherited = std::getenv("FESTO_CHART_FONT_TEST_DIR")) return inherited;
    const fs::path dir = fs::path(::testing::TempDir()) / ("festo_chart_fonts_" + std::to_string(::getpid()));
    setenv("FESTO_CHART_FONT_TEST_DIR", dir.c_str(), 1);
    return dir;
}

// A fontconfig configuration in dir that knows only the files of the Debian package
// fonts-dejavu-core, or no font at all. Does nothing that is there already.
void prepareFontConfig(const fs::path& dir, bool withFonts) {
    const fs::path fonts = dir / "fonts";
    fs::create_directories(fonts);
    std::error_code alreadyThere;
    if (withFonts) {
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                 "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
            fs::create_symlink(fs::path("/usr/share/fonts/truetype/dejavu") / name, fonts / name, alreadyThere);
    }
    std::ofstream(dir / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>" << fonts.string() << "</dir>\n<cachedir>" << (dir / "cache").string() << "</cachedir>\n"
        << "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
}

// In a death-test child, before anything there has used fontconfig: renders realisticRun with
// the configuration in dir and writes the PNG to dir/chart.png.
[[noreturn]] void renderWithFontConfigOf(const fs::path& dir) {
    setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    std::vector<unsigned char> png;
    if (!chartRenderPng(realisticRun(), {}, png).empty()) std::exit(1);
    std::ofstream(dir / "chart.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::exit(0);
}

std::vector<unsigned char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text needs no font beyond fonts-dejavu-core: with only its files the chart comes out
// byte for byte as it does here; with no font at all, cairo's own face makes it differ.
TEST(Chart, TextNeedsOnlyTheDejaVuCoreFonts) {
    ASSERT_TRUE(fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) << "fonts-dejavu-core is not installed";
    const fs::path dir = fontTestDir();
    prepareFontConfig(dir / "core", true);
    prepareFontConfig(dir / "none", false);
    // Children that start afresh, so that fontconfig reads the restricted configuration.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(renderWithFontConfigOf(dir / "core"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(renderWithFontConfigOf(dir / "none"), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    unsetenv("FESTO_CHART_FONT_TEST_DIR");
    std::vector<unsigned char> here;
    ASSERT_EQ(chartRenderPng(realisticRun(), {}, here), "");
    EXPECT_TRUE(fileBytes(dir / "core" / "chart.png") == here);
    const std::vector<unsigned char> none = fileBytes(dir / "none" / "chart.png");
    EXPECT_EQ(decodePng(none).width, ChartOptions{}.width);
    EXPECT_FALSE(none == here);
    fs::remove_all(dir);
}

}  // namespace
