// frame_step_test.cpp - the frame step every back end shows its pictures through, on a virtual
// clock: when a picture is due, the title it hands on, the recording's frames, and the streams
// flushed before a back end waits.
#include "frame_step.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "composer.h"
#include "gif_decode.h"
#include "output_file.h"
#include "recording.h"

namespace {

constexpr std::uint64_t frameUs = 16667;  // a 60 Hz display's frame
constexpr std::uint64_t never = UINT64_MAX;

// A back end's side of the frame step: what it was handed to show.
struct ShownLog : FrameShow {
    int pictures = 0;
    PixelBox lastScreen;
    std::vector<std::string> titles;
    void showCanvas(const CanvasChange& change) override {
        ++pictures;
        lastScreen = change.screen();
    }
    void showTitle(const std::string& title) override { titles.push_back(title); }
};

struct FrameFixture {
    Composer composer;
    Framebuffer screen;
    ShownLog shown;
    FrameStep frames{composer, shown};
    FrameFixture(std::uint64_t frame, bool titled) {
        screen.resize(320, 200);
        composerOpen(composer, 320, 200, headlessLayout(320, 200, false));
        frames.pace(frame, titled);
    }
    // A step of a fill: a pixel, then a present, shown at once when due, as a back end does.
    void step(std::uint64_t atUs, int x = 10) {
        screen.set(x, 20, 14);
        frames.present(screen, atUs);
        if (frames.due(atUs)) frames.picture(atUs, atUs);
    }
};

// Presents at these times, then a wait that ends at untilUs asks when to show what waits.
struct PacingCase {
    const char* name;
    std::vector<std::uint64_t> presents;
    int pictures;  // shown by the presents themselves
    std::uint64_t untilUs;
    std::uint64_t pictureAt;
};

TEST(FrameStep, ShowsAtMostOnePictureADisplayFrame) {
    const PacingCase cases[] = {
        {"the first present shows at once, nothing waits after", {1000}, 1, 2000, never},
        {"a second present in that frame waits for the next present", {1000, 5000}, 1, 10000, never},
        {"it shows at the next frame once the wait outlasts its own frame", {1000, 5000}, 1, 30000, frameUs},
        {"a present in the next frame shows at once", {1000, frameUs + 10}, 2, frameUs + 20, never},
        {"presents with no wait between cost one picture a frame", {1000, 1001, 1002, 1003, 16000}, 1, 40000, frameUs},
        {"frames count from the opening, not from the last picture", {16000, 17000}, 2, 17001, never},
        {"the third frame's present after an idle second shows at once", {1000, 3 * frameUs + 1}, 2, 60000, never},
    };
    for (const PacingCase& c : cases) {
        FrameFixture f(frameUs, true);
        int x = 10;
        for (const std::uint64_t at : c.presents) f.step(at, x++);
        EXPECT_EQ(f.shown.pictures, c.pictures) << c.name;
        EXPECT_EQ(f.frames.pictureAt(c.untilUs), c.pictureAt) << c.name;
    }
}

// The page's pictures are spaced by a least time since the last one, which the back end picks
// (longer while paced).
TEST(FrameStep, SpacesPicturesByTheLeastTimeAskedFor) {
    struct GapCase {
        const char* name;
        std::uint64_t atUs, leastUs;
        bool due;
    } const cases[] = {
        {"sooner than the least time", 30000, 45000, false},
        {"at the least time", 45000, 45000, true},
        {"a shorter least time (unpaced)", 30000, 15000, true},
    };
    for (const GapCase& c : cases) {
        FrameFixture f(0, true);
        f.step(0);
        ASSERT_EQ(f.shown.pictures, 1) << "the first picture never waits";
        f.screen.set(50, 50, 4);
        f.frames.present(f.screen, c.atUs);
        EXPECT_EQ(f.frames.dueAfter(c.atUs, c.leastUs), c.due) << c.name;
    }
}

TEST(FrameStep, ComposesTheChangeAndHandsItOn) {
    FrameFixture f(frameUs, true);
    f.step(0);  // the first composition draws it all
    f.screen.set(40, 30, 2);
    f.step(frameUs, 60);
    ASSERT_EQ(f.shown.pictures, 2);
    const PixelRect& screen = f.composer.layout.screen;
    EXPECT_EQ(f.shown.lastScreen, (PixelBox{screen.x + 40, screen.y + 20, screen.x + 60, screen.y + 30}))
        << "the step's pixels, in canvas coordinates";
    EXPECT_FALSE(f.composer.canvas.isDirty()) << "the canvas is marked clean for the next picture";
    EXPECT_FALSE(f.frames.pending());
}

// The title goes to the back end when the program's changes it, once; never in the plain view.
TEST(FrameStep, HandsOnTheTitleWhenItChanges) {
    struct TitleCase {
        const char* name;
        bool titled;
        std::vector<std::string> handed;
    } const cases[] = {
        {"titled", true, {"run: fillByQueue", "run: fillByStack"}},
        {"plain view", false, {}},
    };
    for (const TitleCase& c : cases) {
        FrameFixture f(frameUs, c.titled);
        f.composer.view.content.title = "run: fillByQueue";
        f.composer.viewChanged = true;
        f.step(0);
        f.composer.viewChanged = true;  // a change that leaves the title as it was
        f.step(frameUs);
        f.composer.view.content.title = "run: fillByStack";
        f.composer.viewChanged = true;
        f.step(2 * frameUs);
        EXPECT_EQ(f.shown.titles, c.handed) << c.name;
    }
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The frame step's pictures are the recording's frames, at the times it was handed.
TEST(FrameStep, RecordsEachPictureAtItsTime) {
    const std::string gif = (std::filesystem::temp_directory_path() / "festo-frame-step.gif").string();
    ASSERT_EQ(recordingConfigure(gif), "");
    recordingStart(320, 200, true);  // opens the program's composer: headless
    Composer& composer = programComposer();
    Framebuffer screen;
    screen.resize(320, 200);
    ShownLog shown;
    FrameStep frames{composer, shown};
    frames.pace(frameUs, false);
    screen.set(5, 5, 14);
    frames.present(screen, 0);
    frames.picture(0, 0);
    screen.set(6, 5, 14);
    frames.present(screen, 500000);
    frames.picture(500000, 500000);
    screen.set(7, 5, 14);
    frameRecordOnly(composer, screen, 800000);  // the last picture, at the end
    ASSERT_EQ(recordingFinish(1000000), "");
    const DecodedGif played = decodeGif(fileBytes(gif), false);
    std::remove(gif.c_str());
    ASSERT_EQ(played.error, "");
    ASSERT_EQ(played.frames.size(), 3U);
    EXPECT_EQ(played.frames[0].delayCs, 50);
    EXPECT_EQ(played.frames[1].delayCs, 30);
    EXPECT_EQ(played.frames[2].delayCs, 20);
    EXPECT_EQ(shown.pictures, 2);
}

// A trace's reader gets its rows before a back end sleeps.
TEST(FrameStep, FlushesTheStreamsBeforeAWait) {
    const std::string fifo = (std::filesystem::temp_directory_path() / "festo-frame-step.fifo").string();
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string line;
    const int id = outputOpen("trace", fifo, line);
    ASSERT_GE(id, 0) << line;
    char got[64] = {};
    EXPECT_EQ(outputWrite(id, "header\n", 7), "");
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_EQ(outputWrite(id, "row 1\n", 6), "");
    EXPECT_EQ(::read(reader, got, sizeof got), -1) << "the row waits";
    FrameStep::beforeWait();
    EXPECT_EQ(::read(reader, got, sizeof got), 6);
    EXPECT_EQ(outputCommit(id), "");
    close(reader);
    std::remove(fifo.c_str());
}

}  // namespace
