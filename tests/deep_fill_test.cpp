// Deep regions: the recursive fills run on a stack of their own, sized from the viewport, so
// that any enclosed region up to the largest screen finishes, on this thread, in its order.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <map>

#include "deep_stack.h"
#include "fill_fixture.h"
#include "stack_pool.h"

namespace {

using namespace fillfixture;

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

class DeepFill : public FillTest {
protected:
    // A w x h screen, the whole of it the clipped viewport, with a wall three pixels thick
    // along its edge: the inside is (3, 3) to (w - 4, h - 4).
    void openFramed(int w, int h, const std::string& keys = "") {
        openSized(w, h, 0, 0, w - 1, h - 1, keys);
        rectangle(1, 1, w - 2, h - 2);
    }
    long countPainted(int left, int top, int right, int bottom) {
        long n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) n += getpixel(x, y) == unsigned(wallColour);
        return n;
    }
};

// Each fill of the table that nests on the deep stack.
class DeepFills : public DeepFill, public ::testing::WithParamInterface<FillEntry> {
protected:
    FillFunction fill() const { return GetParam().fill; }
    const char* fillName() const { return GetParam().name; }
};
INSTANTIATE_TEST_SUITE_P(Table, DeepFills, ::testing::ValuesIn(fillsWhere(nestsDeeply)), fillCaseName);

TEST_F(DeepFill, RegionBoundIsTheClippedViewportCutToTheScreen) {
    openSized(640, 480, 0, 0, 639, 479);
    struct Case {
        int left, top, right, bottom, clip;
        long bound;
    };
    const Case cases[] = {
        {0, 0, 639, 479, 1, 640L * 480},
        {322, 10, 637, 239, 1, 316L * 230},
        {322, 10, 637, 239, 0, 640L * 480},  // without clipping the whole screen can be painted
    };
    for (const Case& c : cases) {
        setviewport(c.left, c.top, c.right, c.bottom, c.clip);
        EXPECT_EQ(enclosedRegionBound(), c.bound) << c.left << "," << c.top << " to " << c.right << "," << c.bottom;
    }
}

// The stack one level takes in this build, from two depths so that what the deepest level
// calls drops out; the reserve per level must be at least three times as much.
TEST_P(DeepFills, EachLevelFitsTheReserveWithRoomToSpare) {
    struct Corridors {
        int shortRun, longRun;  // corridor lengths; the span fill nests once per 3 pixels
        int pixelsPerLevel;
    };
    const std::map<std::string, Corridors> corridorsOf = {
        {"fillRecursive", {1000, 6000, 1}},
        {"fillSpans", {600, 6000, 3}},
    };
    const auto found = corridorsOf.find(fillName());
    ASSERT_NE(found, corridorsOf.end()) << "no corridors for " << fillName();
    const Corridors& c = found->second;
    std::size_t used[2];
    for (int i = 0; i < 2; ++i) {
        const int length = i == 0 ? c.shortRun : c.longRun;
        openSized(6100, 200, 10, 10, 6099, 199);
        drawHole(length, 1);
        fill()(static_cast<std::int16_t>(length - 2), 0);
        used[i] = deepStackUsed();
    }
    const double perLevel = double(used[1] - used[0]) * c.pixelsPerLevel / (c.longRun - c.shortRun);
    std::printf("%s: %.1f bytes per level (reserve %zu)\n", fillName(), perLevel, deepLevelBytes);
    EXPECT_GT(perLevel, 8.0) << "the recursion really nests";
    EXPECT_LE(perLevel * 3, double(deepLevelBytes));
}

// 4 million levels: every pixel of the square one level deeper than the one before.
TEST_F(DeepFill, RecursiveFillsAnOpenSquareOf2000x2000) {
    openFramed(2006, 2006);
    const long stepsBefore = pixelCounts().steps;
    fillRecursive(1000, 1000);
    EXPECT_EQ(countPainted(3, 3, 2002, 2002), 2000L * 2000);
    EXPECT_EQ(pixelCounts().steps - stepsBefore, 2000L * 2000);
    // At least a return address and its 16-byte alignment a level, counted from the seed's level.
    EXPECT_GE(deepStackUsed(), (std::size_t{2000} * 2000 - 1) * 16) << "a level per pixel";
}

// The same snake, traced: a million rows, each one level deeper and one step from the last.
TEST_F(DeepFill, RecursiveOrderInAnOpenSquareOf1000x1000) {
    openFramed(1006, 1006);
    const FillOutcome run = runFill(fillRecursive, 500, 500);
    ASSERT_EQ(run.rows.size(), 1000000u);
    for (std::size_t i = 0; i < run.rows.size(); ++i) {
        const TraceRow& r = run.rows[i];
        ASSERT_EQ(r.depth, static_cast<long>(i + 1)) << "paint " << i;
        if (i > 0) {
            ASSERT_EQ(std::abs(r.x - run.rows[i - 1].x) + std::abs(r.y - run.rows[i - 1].y), 1) << "paint " << i;
        }
    }
}

// A serpentine of corridors one pixel high, joined by gaps three pixels wide at alternating
// ends, makes one chain of spans: a level for every span.
TEST_F(DeepFill, SpansThroughASerpentine) {
    const int w = sanitized ? 1200 : 2400, h = sanitized ? 800 : 1600;
    openFramed(w, h);
    const int firstCentre = 4, lastCentre = firstCentre + (w - 9) / 3 * 3;  // bands inside 3..w-4
    int corridors = 0;
    for (int y = 3; y <= h - 4; y += 2) {
        ++corridors;
        if (y + 1 > h - 4) break;
        const int gap = corridors % 2 == 1 ? lastCentre : firstCentre;
        for (int x = 3; x <= w - 4; ++x)
            if (x < gap - 1 || x > gap + 1) putpixel(x, y + 1, wallColour);
        if (y + 2 > h - 4) {  // a wall row last: close it
            for (int x = gap - 1; x <= gap + 1; ++x) putpixel(x, y + 1, wallColour);
            break;
        }
    }
    const long centres = (lastCentre - firstCentre) / 3 + 1;
    const long stepsBefore = pixelCounts().steps;
    fillSpans(firstCentre, 3);
    const long spans = pixelCounts().steps - stepsBefore;
    EXPECT_EQ(spans, corridors * centres - (corridors - 1)) << "spans drawn";
    for (int y = 3; y <= h - 4; y += 2)
        for (int x = firstCentre; x <= lastCentre; x += 3)
            ASSERT_EQ(getpixel(x, y), unsigned(wallColour)) << x << "," << y;
    EXPECT_GE(deepStackUsed(), static_cast<std::size_t>(spans) * 16) << "a level per span";
}

// A panel of the largest screen: 3840 x 2160, with its frame; 8 million levels. The pixel fill
// paints all of the inside, the span fill all but at most a strip along the wall.
TEST_P(DeepFills, FinishesInAPanelOfTheLargestScreen) {
    openSized(maxScreenWidth, maxScreenHeight, 3840, 2160, 7679, 4319);
    rectangle(1, 1, 3838, 2158);
    const auto start = std::chrono::steady_clock::now();
    fill()(1919, 1079);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %.2f s, %zu MB of stack\n", fillName(), seconds, deepStackUsed() >> 20);
    const long inside = 3834L * 2154;
    if (paintsPixels(GetParam())) {
        EXPECT_EQ(countPainted(3, 3, 3836, 2156), inside);
    } else {
        EXPECT_GE(countPainted(3, 3, 3836, 2156), inside - 3 * 2154) << "at most a strip along the wall";
    }
}

using DeepFillDeathTest = DeepFills;
INSTANTIATE_TEST_SUITE_P(Table, DeepFillDeathTest, ::testing::ValuesIn(fillsWhere(nestsDeeply)), fillCaseName);

void fillWithoutAddressSpace(FillFunction fill) {
    releaseIdleStacks();  // the stacks of earlier fills would otherwise be used again
    const rlimit tight{std::size_t{1} << 20, std::size_t{1} << 20};  // below what is mapped already
    ::setrlimit(RLIMIT_AS, &tight);
    fill(300, 200);
}

// A break is acted on at the key read deep inside the recursion, on the fill's own stack: a
// million pixels in, or ten thousand milliseconds of spans.
TEST_P(DeepFillDeathTest, BreakDeepInTheRecursionEndsTheRunWith255) {
    openFramed(2006, 2006, paintsPixels(GetParam()) ? "1000000:break" : "10000:break");
    EXPECT_EXIT(fill()(1000, 1000), ::testing::ExitedWithCode(255), "");
}

// With no address space left for the stack, the run ends as it does for a node.
TEST_P(DeepFillDeathTest, NoMemoryForTheStackEndsTheRunWith203) {
    if (sanitized) GTEST_SKIP() << "the sanitizer runtime needs address space of its own";
    openFramed(640, 480);
    const std::string message = std::string("Runtime error 203 at ") + fillName() + "\n";
    EXPECT_EXIT(fillWithoutAddressSpace(fill()), ::testing::ExitedWithCode(203), message);
}

// A region that is not enclosed would nest without end; past the most levels that an enclosed
// region can need, the run ends with a message instead of overflowing the stack.
TEST_P(DeepFillDeathTest, UnenclosedRegionEndsTheRunWith202) {
    // The viewport clips the paint, so beyond it the pixels stay fillable. Rows of wall above
    // and below, across the screen, keep the spans' scans on it.
    openSized(2000, 200, 1000, 50, 1029, 59);
    drawPicture(std::vector<std::string>(3, std::string(2000, '#')), -1000, -3);
    drawPicture(std::vector<std::string>(3, std::string(2000, '#')), -1000, 10);
    EXPECT_EXIT(fill()(5, 5), ::testing::ExitedWithCode(202), std::string("Runtime error 202 at ") + fillName() + "\n");
}

}  // namespace
