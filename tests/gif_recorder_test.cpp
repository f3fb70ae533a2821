// The GIF recorder, read back through giflib's decoder (DGifSlurp): frame delays against the
// fed times, every frame's composed picture against the fed picture, the changed box per
// frame, the palette, a complete stream after a break at any picture, and write failures.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framebuffer.h"
#include "gif_decode.h"
#include "gif_recorder.h"

namespace {

constexpr std::uint64_t ms = 1000;

// The write callback's side: the bytes, and optionally a failure once `acceptBytes` are in.
struct Output {
    std::vector<std::uint8_t> bytes;
    std::size_t acceptBytes = SIZE_MAX;
    int callsAfterFailure = 0;
    bool failed = false;
};

bool writeOutput(void* user, const std::uint8_t* bytes, std::size_t count) {
    auto* out = static_cast<Output*>(user);
    if (out->failed) ++out->callsAfterFailure;
    if (out->failed || out->bytes.size() + count > out->acceptBytes) {
        out->failed = true;
        return false;
    }
    out->bytes.insert(out->bytes.end(), bytes, bytes + count);
    return true;
}

struct Picture {
    std::uint64_t timeUs = 0;
    std::vector<std::uint8_t> pixels;
    PixelBox hint = gifAnywhere;
};

// Records the pictures and ends at endUs; fails the test on any error.
std::vector<std::uint8_t> record(int width, int height, const std::vector<Picture>& pictures, std::uint64_t endUs) {
    Output out;
    GifRecorder recorder;
    EXPECT_EQ(gifBegin(recorder, width, height, writeOutput, &out), "");
    for (const Picture& p : pictures) EXPECT_EQ(gifPicture(recorder, p.pixels.data(), p.timeUs, p.hint), "");
    EXPECT_EQ(gifEnd(recorder, endUs), "");
    return out.bytes;
}

// The rule under test, in the plainest form: which picture each frame shows. A picture
// opens a frame when it differs from the one before and comes 20 ms or more after the
// frame's start; otherwise it replaces the frame's picture.
std::vector<std::size_t> expectedFramePictures(const std::vector<Picture>& pictures) {
    std::vector<std::size_t> shows{0};
    std::uint64_t startUs = pictures[0].timeUs;
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        if (pictures[i].pixels == pictures[shows.back()].pixels) continue;
        const std::uint64_t t = std::max(pictures[i].timeUs, startUs);
        if (t - startUs >= 20 * ms) {
            shows.push_back(i);
            startUs = t;
        } else {
            shows.back() = i;
        }
    }
    return shows;
}

PixelBox boundingBoxOfChange(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width) {
    PixelBox box;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        if (box.x1 > box.x2) box = {x, y, x, y};
        box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x), std::max(box.y2, y)};
    }
    return box;
}

std::string describe(const PixelBox& b) {
    return "(" + std::to_string(b.x1) + "," + std::to_string(b.y1) + ")-(" + std::to_string(b.x2) + "," +
           std::to_string(b.y2) + ")";
}

// Each frame shows its expected picture, drawn as the box of what changed from the frame before.
void expectFramesShow(const DecodedGif& gif, const std::vector<Picture>& pictures, int width) {
    ASSERT_EQ(gif.error, "");
    const std::vector<std::size_t> shows = expectedFramePictures(pictures);
    ASSERT_EQ(gif.frames.size(), shows.size());
    for (std::size_t f = 0; f < shows.size(); ++f) {
        const GifFrame& frame = gif.frames[f];
        const std::vector<std::uint8_t>& want = pictures[shows[f]].pixels;
        EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT) << "frame " << f;
        EXPECT_FALSE(frame.localPalette) << "frame " << f;
        EXPECT_GE(frame.delayCs, 2) << "frame " << f;
        const auto wrong = std::mismatch(want.begin(), want.end(), frame.canvas.begin());
        if (wrong.first != want.end()) {
            const auto at = static_cast<int>(wrong.first - want.begin());
            ADD_FAILURE() << "frame " << f << " (picture " << shows[f] << ") at (" << at % width << "," << at / width
                          << "): expected " << int(*wrong.first) << ", decoded " << int(*wrong.second);
            return;
        }
        if (f == 0) continue;
        const PixelBox changed = boundingBoxOfChange(pictures[shows[f - 1]].pixels, want, width);
        if (changed.x1 <= changed.x2) {
            EXPECT_EQ(describe(frame.box), describe(changed)) << "frame " << f << ": the box of what changed";
        }
    }
}

// ---- Timing: a table of fed times and the delays they must give -------------------------------

struct TimingCase {
    const char* name;
    std::vector<std::uint64_t> timesUs;
    std::uint64_t endUs;
    std::vector<int> delaysCs;
};

const TimingCase timingCases[] = {
    {"one picture", {0}, 1000 * ms, {100}},
    {"15 ms steps merge in pairs", {0, 15 * ms, 30 * ms, 45 * ms, 60 * ms}, 100 * ms, {3, 3, 4}},
    {"20 ms apart opens a frame", {0, 20 * ms, 40 * ms}, 60 * ms, {2, 2, 2}},
    {"a microsecond under 20 ms merges", {0, 20 * ms - 1}, 40 * ms, {4}},
    {"rounding carried on", {0, 25 * ms, 50 * ms, 75 * ms}, 100 * ms, {3, 2, 3, 2}},
    {"rounding of microseconds", {0, 24999, 49998}, 74997, {2, 3, 2}},
    {"waits of 75 and 100 ms", {0, 75 * ms, 175 * ms, 190 * ms, 205 * ms}, 305 * ms, {8, 10, 3, 10}},
    {"first picture late in the run", {5000000 * ms, 5000030 * ms}, 5000100 * ms, {3, 7}},
    {"end within 20 ms of the last frame lasts 20 ms", {0, 30 * ms}, 35 * ms, {3, 2}},
    {"end before the last picture lasts 20 ms", {0, 30 * ms}, 10 * ms, {3, 2}},
    {"an earlier time counts as the frame's start", {0, 30 * ms, 25 * ms}, 100 * ms, {3, 7}},
    {"pause longer than one delay goes on in a second frame", {0}, 700000 * ms, {65535, 4465}},
    {"pause one hundredth over one delay leaves no short frame", {0}, 655360 * ms, {65533, 3}},
    {"a stillness over an hour is cut to an hour, and the time after it counts on",
     {0, 36000000 * ms, 36000030 * ms},
     36000100 * ms,
     {65535, 65535, 65535, 65535, 65535, 32325, 3, 7}},
    {"a key as far ahead as a script allows", {0}, 9223372036854775 * ms, {65535, 65535, 65535, 65535, 65535, 32325}},
};

// Pictures at the given times, each different from the one before.
std::vector<Picture> countingPictures(const std::vector<std::uint64_t>& timesUs, int width, int height) {
    std::vector<Picture> pictures;
    for (std::size_t i = 0; i < timesUs.size(); ++i) {
        Picture p{timesUs[i], std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 0)};
        p.pixels[i % p.pixels.size()] = static_cast<std::uint8_t>(1 + i % 15);
        pictures.push_back(std::move(p));
    }
    return pictures;
}

TEST(GifRecorder, DelaysFollowThePacedClock) {
    for (const TimingCase& c : timingCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Picture> pictures = countingPictures(c.timesUs, 8, 4);
        const DecodedGif gif = decodeGif(record(8, 4, pictures, c.endUs));
        ASSERT_EQ(gif.error, "");
        std::vector<int> delays;
        for (const GifFrame& f : gif.frames) delays.push_back(f.delayCs);
        EXPECT_EQ(::testing::PrintToString(delays), ::testing::PrintToString(c.delaysCs));
        EXPECT_EQ(gif.frames.back().canvas, pictures.back().pixels);
    }
}

// Random paced runs: every delay at least 2, the total within 5 ms of the paced time.
TEST(GifRecorder, DelaysTotalThePacedTime) {
    std::mt19937 random(7);
    const std::uint64_t stepsUs[] = {15 * ms, 15 * ms, 15 * ms, 75 * ms, 100 * ms, 3 * ms, 21 * ms, 19999, 12345};
    for (int run = 0; run < 40; ++run) {
        std::vector<std::uint64_t> times{static_cast<std::uint64_t>(random() % 1000000)};
        const int count = 1 + static_cast<int>(random() % 200);
        while (static_cast<int>(times.size()) < count) times.push_back(times.back() + stepsUs[random() % 9]);
        const std::uint64_t endUs = times.back() + 20 * ms + random() % (500 * ms);
        const std::vector<Picture> pictures = countingPictures(times, 16, 16);
        const DecodedGif gif = decodeGif(record(16, 16, pictures, endUs));
        ASSERT_EQ(gif.error, "");
        std::int64_t totalCs = 0;
        for (const GifFrame& f : gif.frames) {
            EXPECT_GE(f.delayCs, 2);
            totalCs += f.delayCs;
        }
        const auto pacedUs = static_cast<std::int64_t>(endUs - times.front());
        EXPECT_LE(std::abs(totalCs * 10000 - pacedUs), 5000) << "run " << run;
        EXPECT_EQ(gif.frames.size(), expectedFramePictures(pictures).size()) << "run " << run;
    }
}

// ---- Pictures: what each frame shows ------------------------------------------------------------

enum class Hint { exact, none, loose };

// A run of the demonstration's kind on a small canvas: a fill's few pixels per step, far
// from a counter strip along the bottom; sometimes nothing changes, sometimes every colour,
// sometimes the whole canvas.
std::vector<Picture> paintingRun(int width, int height, int steps, Hint hint, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Picture> pictures;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(width * height), 0);
    std::uint64_t t = 1000 * ms;
    for (int step = 0; step < steps; ++step) {
        const std::vector<std::uint8_t> before = canvas;
        const int kind = static_cast<int>(random() % 20);
        const auto set = [&](int x, int y, int colour) {
            canvas[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(colour);
        };
        if (kind == 0) {
            for (auto& p : canvas) p = static_cast<std::uint8_t>(random() % 16);
        } else if (kind == 1) {
            for (int c = 0; c < 16; ++c) set(c % width, height / 2, (c + step) % 16);
        } else if (kind > 2) {
            const int n = 1 + static_cast<int>(random() % 6);
            for (int i = 0; i < n; ++i)
                set(static_cast<int>(random() % width), static_cast<int>(random() % (height - 2)),
                    static_cast<int>(random() % 16));
            set(width - 1 - step % 3, height - 1, step % 16);  // the counter
        }                                                      // kind 2: an unchanged picture
        Picture p{t, canvas};
        if (hint == Hint::exact) p.hint = boundingBoxOfChange(before, canvas, width);
        if (hint == Hint::loose) p.hint = {-5, -5, width + 5, height + 5};
        pictures.push_back(std::move(p));
        const int wait = static_cast<int>(random() % 10);
        t += wait < 7 ? 15 * ms : wait < 9 ? 75 * ms : 100 * ms;
    }
    return pictures;
}

TEST(GifRecorder, EveryFrameShowsItsPicture) {
    const struct {
        const char* name;
        Hint hint;
    } hints[] = {{"exact hints", Hint::exact}, {"no hints", Hint::none}, {"hints larger than the canvas", Hint::loose}};
    for (const auto& h : hints) {
        SCOPED_TRACE(h.name);
        const std::vector<Picture> pictures = paintingRun(40, 30, 400, h.hint, 11);
        const DecodedGif gif = decodeGif(record(40, 30, pictures, pictures.back().timeUs + 500 * ms));
        expectFramesShow(gif, pictures, 40);
    }
}

TEST(GifRecorder, OneSixteenColourPaletteAndEndlessLoop) {
    const std::vector<std::uint8_t> bytes = record(8, 8, countingPictures({0, 30 * ms}, 8, 8), 60 * ms);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    const DecodedGif gif = decodeGif(bytes);
    ASSERT_EQ(gif.error, "");
    EXPECT_EQ(gif.width, 8);
    EXPECT_EQ(gif.height, 8);
    ASSERT_EQ(gif.palette.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        const Rgb& want = defaultPalette()[i];
        EXPECT_TRUE(gif.palette[i].r == want.r && gif.palette[i].g == want.g && gif.palette[i].b == want.b)
            << "colour " << i;
    }
    EXPECT_TRUE(gif.loops);
    for (const GifFrame& f : gif.frames) EXPECT_FALSE(f.localPalette);
}

// Far-apart changes make one wide box whose unchanged pixels are transparent, in an index
// that no changed pixel uses; when all 16 are used there is no transparency.
TEST(GifRecorder, UnchangedPixelsOfTheBoxAreTransparent) {
    std::vector<Picture> pictures = countingPictures({0, 30 * ms, 60 * ms}, 32, 16);
    pictures[0].pixels.assign(pictures[0].pixels.size(), 0);
    pictures[1].pixels = pictures[0].pixels;
    pictures[1].pixels[1 * 32 + 2] = 0;    // unchanged
    pictures[1].pixels[2 * 32 + 3] = 1;    // a pixel in a panel
    pictures[1].pixels[14 * 32 + 28] = 2;  // digits in a strip
    pictures[1].pixels[15 * 32 + 30] = 3;
    pictures[2].pixels = pictures[1].pixels;
    pictures[2].pixels[2 * 32 + 3] = 0;  // with colours 1 to 15 below, every index is a change
    for (int c = 0; c < 15; ++c)
        pictures[2].pixels[static_cast<std::size_t>(5 * 32 + c)] = static_cast<std::uint8_t>(c + 1);
    const DecodedGif gif = decodeGif(record(32, 16, pictures, 100 * ms));
    expectFramesShow(gif, pictures, 32);
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].transparent, NO_TRANSPARENT_COLOR);  // the whole canvas
    EXPECT_EQ(describe(gif.frames[1].box), describe({3, 2, 30, 15}));
    EXPECT_NE(gif.frames[1].transparent, NO_TRANSPARENT_COLOR);
    for (int used : {1, 2, 3}) EXPECT_NE(gif.frames[1].transparent, used);
    EXPECT_EQ(gif.frames[2].transparent, NO_TRANSPARENT_COLOR);
}

// Changes undone within one frame leave a frame that changes nothing but keeps its time.
TEST(GifRecorder, ChangesUndoneWithinAFrameKeepTheirTime) {
    std::vector<Picture> pictures = countingPictures({0, 30 * ms, 40 * ms, 60 * ms}, 6, 6);
    pictures[2].pixels = pictures[0].pixels;
    const DecodedGif gif = decodeGif(record(6, 6, pictures, 100 * ms));
    expectFramesShow(gif, pictures, 6);
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(describe(gif.frames[1].box), describe({0, 0, 0, 0}));
    EXPECT_EQ(gif.frames[1].delayCs, 3);
    EXPECT_EQ(gif.frames[2].delayCs, 4);
}

// ---- Regions: changes far apart are images of their own -----------------------------------------

// A run of 15 ms steps that paints a new pixel in each of `corners` corner areas of a 400x300
// canvas at every step, and a counter along the bottom at every 7th step: never a box over
// the canvas between them; every image 2 hundredths or more; every painted pixel shown within
// `lagMs` of its step; the delays add up to the paced time; the last frame is the last picture.
void expectRegionsApart(int corners, std::uint64_t lagMs) {
    constexpr int width = 400, height = 300;
    std::vector<Picture> pictures;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(width * height), 0);
    std::vector<std::vector<std::size_t>> painted;  // per picture: the offsets it painted
    const int cornerX[] = {10, 300, 10, 300}, cornerY[] = {10, 10, 150, 150};
    for (int step = 0; step < 300; ++step) {
        std::vector<std::size_t> now;
        for (int c = 0; c < corners; ++c) {
            const std::size_t at = static_cast<std::size_t>((cornerY[c] + step / 60) * width + cornerX[c] + step % 60);
            canvas[at] = static_cast<std::uint8_t>(1 + c);
            now.push_back(at);
        }
        if (step % 7 == 0) canvas[static_cast<std::size_t>((height - 2) * width + 100 + (step / 7) % 250)] ^= 15;
        pictures.push_back({static_cast<std::uint64_t>(step) * 15 * ms, canvas});
        painted.push_back(std::move(now));
    }
    const std::uint64_t endUs = pictures.back().timeUs + 200 * ms;
    const DecodedGif gif = decodeGif(record(width, height, pictures, endUs));
    ASSERT_EQ(gif.error, "");
    std::uint64_t totalCs = 0;
    for (std::size_t f = 0; f < gif.frames.size(); ++f) {
        const GifFrame& frame = gif.frames[f];
        EXPECT_GE(frame.delayCs, 2) << "image " << f;
        totalCs += static_cast<std::uint64_t>(frame.delayCs);
        if (f > 0) {
            EXPECT_LT(frame.box.x2 - frame.box.x1, 100) << "image " << f << " " << describe(frame.box);
            EXPECT_LT(frame.box.y2 - frame.box.y1, 100) << "image " << f << " " << describe(frame.box);
        }
    }
    EXPECT_NEAR(static_cast<double>(totalCs) * 10, static_cast<double>(endUs) / 1000, 5.0);
    EXPECT_EQ(gif.frames.back().canvas, pictures.back().pixels);
    std::vector<std::uint64_t> startsUs{0};  // each image's start
    for (const GifFrame& frame : gif.frames) startsUs.push_back(startsUs.back() + frame.delayCs * 10000ull);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::uint64_t byUs = pictures[i].timeUs + lagMs * ms;
        const auto after = std::upper_bound(startsUs.begin(), startsUs.end() - 1, byUs);
        const GifFrame& shown = gif.frames[static_cast<std::size_t>(after - startsUs.begin()) - 1];
        for (const std::size_t at : painted[i])
            ASSERT_EQ(int(shown.canvas[at]), int(pictures[i].pixels[at]))
                << "the pixel of step " << i << " at (" << at % width << "," << at / width << ") not shown by "
                << byUs / 1000 << " ms";
    }
}

TEST(GifRecorder, AStepsPixelAndACounterFarApartAreImagesOfTheirOwn) { expectRegionsApart(1, 45); }
TEST(GifRecorder, FourCornersAndACounterAreImagesOfTheirOwn) { expectRegionsApart(4, 100); }

// The recorder reads pictures in place, rows `pitch` apart, each box of the hint looked at.
TEST(GifRecorder, PicturesWithPaddedRowsAndHintsInBoxes) {
    constexpr int width = 200, height = 100;
    constexpr std::size_t pitch = 256;
    std::vector<std::uint8_t> padded(pitch * height, 0);
    Output out;
    GifRecorder recorder;
    ASSERT_EQ(gifBegin(recorder, width, height, writeOutput, &out), "");
    const PixelBox none{};
    ASSERT_EQ(gifPicture(recorder, padded.data(), pitch, 0, &none, 1), "");
    padded[5 * pitch + 7] = 3;     // inside the first hint
    padded[90 * pitch + 190] = 4;  // inside the second
    padded[50 * pitch + 100] = 5;  // in neither: taken as unchanged
    padded[5 * pitch + 230] = 6;   // in the padding
    const PixelBox hints[] = {{0, 0, 20, 20}, {150, 80, 199, 99}};
    ASSERT_EQ(gifPicture(recorder, padded.data(), pitch, 30 * ms, hints, 2), "");
    ASSERT_EQ(gifEnd(recorder, 100 * ms), "");
    const DecodedGif gif = decodeGif(out.bytes);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(describe(gif.frames[1].box), describe({7, 5, 7, 5}));
    EXPECT_EQ(describe(gif.frames[2].box), describe({190, 90, 190, 90}));
    std::vector<std::uint8_t> want(static_cast<std::size_t>(width * height), 0);
    want[5 * width + 7] = 3;
    want[90 * width + 190] = 4;
    EXPECT_EQ(gif.frames.back().canvas, want);
}

// An interruption gives up the image under way: the stream is the uninterrupted one's images
// before it, then the trailer, and later pictures write nothing.
TEST(GifRecorder, AnInterruptionGivesUpTheImageUnderWay) {
    struct Counter {
        int rowsLeft;
    };
    const auto interrupted = [](void* user) { return --static_cast<Counter*>(user)->rowsLeft < 0; };
    const std::vector<Picture> pictures = paintingRun(40, 30, 50, Hint::exact, 9);
    const std::uint64_t endUs = pictures.back().timeUs + 100 * ms;
    const std::vector<std::uint8_t> whole = record(40, 30, pictures, endUs);
    for (const int rows : {0, 5, 30, 45, 300}) {
        SCOPED_TRACE("interrupted after " + std::to_string(rows) + " rows");
        Output out;
        Counter counter{rows};
        GifRecorder recorder;
        ASSERT_EQ(gifBegin(recorder, 40, 30, writeOutput, &out, interrupted, &counter), "");
        for (const Picture& p : pictures) ASSERT_EQ(gifPicture(recorder, p.pixels.data(), p.timeUs, p.hint), "");
        ASSERT_EQ(gifEnd(recorder, endUs), "");
        EXPECT_TRUE(recorder.stopped);
        ASSERT_FALSE(out.bytes.empty());
        EXPECT_EQ(out.bytes.back(), ';') << "the trailer";
        ASSERT_LT(out.bytes.size(), whole.size());
        EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end() - 1, whole.begin())) << "a prefix of the whole";
        if (rows < 30) {  // the first image, of 30 rows, given up: a stream with no image
            EXPECT_EQ(recorder.images, 0u);
            continue;
        }
        const DecodedGif gif = decodeGif(out.bytes);
        ASSERT_EQ(gif.error, "");
        EXPECT_EQ(gif.frames.size(), recorder.images);
        EXPECT_GE(recorder.images, 1u);
    }
}

// A hint says where to look: boxes outside the canvas, inverted or empty find no change.
TEST(GifRecorder, HintsOutsideTheCanvasFindNoChange) {
    const PixelBox nowhere[] = {{}, {3, 3, 2, 2}, {5, 0, 9, 2}, {-9, -9, -1, -1}, {0, 4, 3, 90}, {2, 1, 1, 3}};
    std::vector<Picture> pictures = countingPictures({0}, 4, 4);
    for (const PixelBox& hint : nowhere) {
        Picture p{pictures.back().timeUs + 30 * ms, std::vector<std::uint8_t>(16, 9), hint};
        pictures.push_back(std::move(p));
    }
    const DecodedGif gif = decodeGif(record(4, 4, pictures, 300 * ms));
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].canvas, pictures[0].pixels);
    EXPECT_EQ(gif.frames[0].delayCs, 30);
}

// A break after any picture leaves a complete GIF of everything up to that moment.
TEST(GifRecorder, StreamIsCompleteAfterABreakAtAnyPicture) {
    const std::vector<Picture> run = paintingRun(24, 16, 60, Hint::exact, 5);
    for (std::size_t count = 1; count <= run.size(); ++count) {
        SCOPED_TRACE("break after picture " + std::to_string(count));
        const std::vector<Picture> pictures(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(count));
        const std::uint64_t breakUs = pictures.back().timeUs + 7 * ms;
        const DecodedGif gif = decodeGif(record(24, 16, pictures, breakUs));
        expectFramesShow(gif, pictures, 24);
    }
}

TEST(GifRecorder, NoPictureGivesOneBlackFrame) {
    const DecodedGif gif = decodeGif(record(5, 3, {}, 40 * ms));
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].delayCs, 2);
    EXPECT_EQ(gif.frames[0].canvas, std::vector<std::uint8_t>(15, 0));
}

// The recorder keeps giflib's output through a move (the sink stays where it was).
TEST(GifRecorder, WorksAfterBeingMoved) {
    Output out;
    GifRecorder first;
    ASSERT_EQ(gifBegin(first, 4, 4, writeOutput, &out), "");
    const std::vector<Picture> pictures = countingPictures({0, 30 * ms, 60 * ms}, 4, 4);
    ASSERT_EQ(gifPicture(first, pictures[0].pixels.data(), 0), "");
    GifRecorder second = std::move(first);
    ASSERT_EQ(gifPicture(second, pictures[1].pixels.data(), 30 * ms), "");
    ASSERT_EQ(gifPicture(second, pictures[2].pixels.data(), 60 * ms), "");
    ASSERT_EQ(gifEnd(second, 100 * ms), "");
    expectFramesShow(decodeGif(out.bytes), pictures, 4);
}

// ---- Failures -----------------------------------------------------------------------------------

// The write fails once so many bytes are in: the failing call says so, every later call
// repeats it, nothing more is written.
TEST(GifRecorder, WriteFailureIsReported) {
    const std::vector<Picture> pictures = paintingRun(24, 16, 40, Hint::none, 3);
    const std::size_t whole = record(24, 16, pictures, pictures.back().timeUs + 100 * ms).size();
    for (std::size_t accept : {std::size_t{0}, std::size_t{5}, std::size_t{13}, std::size_t{40}, whole / 3, whole / 2,
                               whole - 2, whole - 1}) {
        SCOPED_TRACE("accepting " + std::to_string(accept) + " of " + std::to_string(whole) + " bytes");
        Output out;
        out.acceptBytes = accept;
        GifRecorder recorder;
        std::string firstError = gifBegin(recorder, 24, 16, writeOutput, &out);
        for (const Picture& p : pictures) {
            const std::string error = gifPicture(recorder, p.pixels.data(), p.timeUs);
            if (firstError.empty()) firstError = error;
            if (!firstError.empty()) {
                EXPECT_EQ(error, firstError);
            }
        }
        const std::string endError = gifEnd(recorder, pictures.back().timeUs + 100 * ms);
        if (firstError.empty()) firstError = endError;
        EXPECT_EQ(firstError, "cannot write the GIF recording");
        EXPECT_EQ(endError, firstError);
        EXPECT_EQ(out.callsAfterFailure, 0);
        EXPECT_LE(out.bytes.size(), accept);
    }
}

TEST(GifRecorder, MisuseGivesReasons) {
    Output out;
    GifRecorder recorder;
    const std::uint8_t pixel = 0;
    EXPECT_EQ(gifPicture(recorder, &pixel, 0), "the GIF recording is not open");
    for (const auto& size : {std::pair{0, 10}, std::pair{10, 0}, std::pair{65536, 1}, std::pair{-1, -1}}) {
        GifRecorder bad;
        EXPECT_NE(gifBegin(bad, size.first, size.second, writeOutput, &out), "");
        EXPECT_NE(gifEnd(bad, 0), "");
    }
    EXPECT_TRUE(out.bytes.empty());
    GifRecorder noWrite;
    EXPECT_NE(gifBegin(noWrite, 4, 4, nullptr, nullptr), "");
    GifRecorder twice;
    ASSERT_EQ(gifBegin(twice, 1, 1, writeOutput, &out), "");
    EXPECT_EQ(gifEnd(twice, 0), "");
    EXPECT_EQ(gifEnd(twice, 0), "the GIF recording is not open");
    EXPECT_EQ(gifPicture(twice, &pixel, 0), "the GIF recording is not open");
    EXPECT_EQ(decodeGif(out.bytes).error, "");
}

}  // namespace
