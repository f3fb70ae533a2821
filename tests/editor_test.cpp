// The scene editor (--edit), driven by scripted pointer events on the headless screen: strokes
// drawn and erased in all four panels at the same place, frames and titles never touched, the
// start set by a middle or Shift+left click, the four panels equal from the start; and the
// saved scene read back by --scene to the same walls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app_screen.h"
#include "composer.h"
#include "editor.h"
#include "outputs.h"
#include "pixel_access.h"
#include "png_image.h"
#include "progress.h"
#include "race.h"
#include "scene.h"

namespace {

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "festo_editor_" + std::to_string(::getpid()) + "_" + name;
}

// The walls of a panel's scene area as a picture of sceneBounds' size (outside the panel's own
// area: open), read from the screen.
WallMap panelWalls(int panel) {
    const SceneArea bounds = sceneBounds(), area = sceneArea(panels[panel]);
    WallMap map{bounds.width(), bounds.height(),
                std::vector<std::uint8_t>(static_cast<std::size_t>(bounds.width()) * bounds.height())};
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x)
            map.walls[static_cast<std::size_t>(y - bounds.top) * bounds.width() + (x - bounds.left)] =
                screenPixel(panels[panel].x1 + x, panels[panel].y1 + y) == panels[panel].colour;
    return map;
}

// Where walls and expectation differ inside the panel's area, as "x,y" of the first few.
std::string wrongPixels(int panel, const std::function<bool(int, int)>& wall) {
    const SceneArea area = sceneArea(panels[panel]);
    std::string wrong;
    int count = 0;
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
            const unsigned pixel = screenPixel(panels[panel].x1 + x, panels[panel].y1 + y);
            const unsigned expected = wall(x, y) ? panels[panel].colour : 0u;
            if (pixel != expected && count++ < 5) wrong += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    return count == 0 ? "" : std::to_string(count) + " wrong: " + wrong;
}

// Where two outsideAreas() strings differ first, as "x,y", or "" when they are equal.
std::string firstDifference(const std::string& a, const std::string& b) {
    const std::size_t width = static_cast<std::size_t>(getmaxx()) + 1;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return std::to_string(i % width) + "," + std::to_string(i / width);
    return a.size() == b.size() ? "" : "sizes differ";
}

// The whole screen as a string of palette indices.
std::string wholeScreen() {
    std::string pixels;
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x) pixels += static_cast<char>('a' + screenPixel(x, y));
    return pixels;
}

// Everything of the screen outside the four scene areas, as a string of palette indices.
std::string outsideAreas() {
    std::string pixels;
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x) {
            bool inArea = false;
            for (int i = 1; i <= 4; ++i)
                inArea = inArea || sceneArea(panels[i]).contains(x - panels[i].x1, y - panels[i].y1);
            pixels += inArea ? '-' : static_cast<char>('a' + screenPixel(x, y));
        }
    return pixels;
}

// A point of panel `panel` at its viewport coordinates, as a script's screen point "X,Y".
std::string at(int panel, int x, int y) {
    return std::to_string(panels[panel].x1 + x) + "," + std::to_string(panels[panel].y1 + y);
}

class EditorTest : public ::testing::Test {
protected:
    // A laid-out headless 640x480 screen with `scene`, its key script made by `script` from
    // the panel table (which it needs for its points), then the whole editing.
    void edit(const std::string& scene, const std::function<std::string()>& script) {
        ASSERT_EQ(sceneParse(scene, activeScene), "");
        ASSERT_EQ(sceneLoad(activeScene), "");
        panels = panelTableFor(639, 479, fontBlankHeight);
        configureHeadless(640, 480, script());
        setupScreen();
        opened = true;
        before = outsideAreas();
        editScene();
    }
    void close() {
        if (opened) closegraph();
        opened = false;
    }
    void TearDown() override {
        close();
        activeScene = Scene{};
        startOption = StartOption{};
        editOptions = EditOptions{};
    }
    std::string before;  // outsideAreas() before the editing
    bool opened = false;
};

// A horizontal stroke in panel 1 (viewport 38..118 on row 50), a click of the right button in
// its middle, a vertical stroke given in panel 4's coordinates in one jump of 60 rows, and a
// diagonal in panel 2: every panel shows all of it, 3 pixels wide, at the same place.
TEST_F(EditorTest, StrokesAndErasuresShowInAllFourPanelsAtTheSamePlace) {
    edit("square", [] {
        return "0:press1@" + at(1, 38, 50) + " 10:move@" + at(1, 80, 50) + " 20:release1@" + at(1, 118, 50) +
               " 30:click3@" + at(3, 78, 50) + " 40:press1@" + at(4, 200, 100) + " 50:release1@" + at(4, 200, 160) +
               " 60:press1@" + at(2, 20, 20) + " 61:move@" + at(2, 60, 60) + " 62:release1@" + at(2, 60, 60) +
               " 70:enter";
    });
    const auto wall = [](int x, int y) {
        const bool horizontal = y >= 49 && y <= 51 && x >= 37 && x <= 119 && !(x >= 77 && x <= 79);
        const bool vertical = x >= 199 && x <= 201 && y >= 99 && y <= 161;
        bool diagonal = false;  // the points (t, t) for t = 20..60, each with its 3 x 3 brush
        for (int t = 20; t <= 60; ++t) diagonal = diagonal || (std::abs(x - t) <= 1 && std::abs(y - t) <= 1);
        return horizontal || vertical || diagonal;
    };
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(wrongPixels(i, wall), "") << "panel " << i;
    EXPECT_EQ(firstDifference(outsideAreas(), before), "") << "only the scene areas change";
    EXPECT_FALSE(startOption.given) << "drawing sets no start";
}

// Strokes pressed on a frame and at a title, in the gap between panels, dragged round the
// screen's frame and far off the screen: frames, titles and the space between the panels stay
// as they were (the square scene has completed the frames already). A stroke that leaves its area is cut at the area's edge (each panel's own), a
// press outside every panel draws nothing.
TEST_F(EditorTest, FramesAndTitlesCannotBeDrawnOnOrErased) {
    edit("square", [] {
        return "0:press1@" + at(1, 1, 1) + " 1:move@0,0 2:move@639,0 3:move@639,479 4:move@0,479 5:release1@0,0" +
               " 10:press1@" + at(1, 100, 100) + " 11:move@639,110 12:move@639,479 13:release1@0,479" + " 20:press3@" +
               at(4, 150, 5) + " 21:move@" + at(4, 150, 3000) + " 22:release3@0,0" +
               " 30:press1@317,100 31:move@317,300 32:release1@317,300" +              // between the panels
               " 40:press3@" + at(2, 150, 300) + " 41:release3@" + at(2, 2000, 300) +  // below the areas
               " 50:enter";
    });
    EXPECT_EQ(firstDifference(outsideAreas(), before), "");
    for (int i = 1; i <= 4; ++i) {
        const SceneArea area = sceneArea(panels[i]);
        const auto pixel = [&](int x, int y) { return screenPixel(panels[i].x1 + x, panels[i].y1 + y); };
        EXPECT_EQ(pixel(area.right, 100), panels[i].colour) << "panel " << i << ": drawn up to its area's edge";
        EXPECT_EQ(pixel(148, 100), panels[i].colour) << "panel " << i;
        EXPECT_EQ(pixel(150, 100), 0u) << "panel " << i << ": erased from the title's rows down";
        EXPECT_EQ(pixel(150, area.top), 0u) << "panel " << i;
    }
}

TEST_F(EditorTest, MiddleAndShiftLeftClicksSetTheStart) {
    edit("square", [] { return "0:click2@" + at(3, 100, 80) + " 10:enter"; });
    EXPECT_TRUE(startOption.given);
    // Scene coordinates: the saved picture's, from column 3 and row 12 of a panel.
    EXPECT_EQ(startOption.x, 97);
    EXPECT_EQ(startOption.y, 68);
    EXPECT_EQ(editorHelp(), "edit: left draw, right erase, middle start, Enter run; start 97,68");
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(wrongPixels(i, [](int, int) { return false; }), "") << "nothing drawn";
    close();

    // Shift+left sets it too, the last click wins, and a click where --start may not lie (on a
    // frame, outside the smallest panel, between panels, in the title's rows) changes nothing.
    edit("square", [] {
        return "0:shift+click1@" + at(2, 30, 40) + " 1:click2@" + at(4, 1, 50) + " 2:click2@" + at(4, 307, 50) +
               " 3:click2@317,100 4:shift+press1@" + at(1, 3, 12) + " 5:move@" + at(1, 90, 90) + " 6:release1@" +
               at(1, 90, 90) + " 7:click2@" + at(3, 90, 5) + " 8:click2@" + at(3, 90, 11) + " 10:enter";
    });
    EXPECT_TRUE(startOption.given);
    EXPECT_EQ(startOption.x, 0) << "column 3 and the first row below the title's closing row may hold the start";
    EXPECT_EQ(startOption.y, 0);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(wrongPixels(i, [](int, int) { return false; }), "") << "a Shift+left press starts no stroke";
}

// The figure of the largest panel (bottom right) becomes every panel's scene, cut at the
// smaller areas; column 2 becomes wall as for every scene but the plain figure run.
TEST_F(EditorTest, AllFourPanelsHoldTheLargestPanelsSceneFromTheStart) {
    WallMap largest;
    {
        ASSERT_EQ(sceneParse("maze:7", activeScene), "");
        const LaidOutScreen screen(640, 480);
        largest = panelWalls(4);
    }
    edit("maze:7", [] { return std::string(); });
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(wrongPixels(i, [&](int x, int y) { return largest.wall(x - 3, y - sceneBounds().top); }), "")
            << "panel " << i;
        for (int y = 2; y <= panels[i].y2 - panels[i].y1 - 6; ++y)
            ASSERT_EQ(screenPixel(panels[i].x1 + 2, panels[i].y1 + y), panels[i].colour)
                << "panel " << i << " row " << y;
    }
}

// A break request while editing ends the program with 255, as at any key read.
TEST(EditorDeath, ABreakWhileEditingEndsWith255) {
    EXPECT_EXIT(
        {
            configureHeadless(640, 480, "0:press1@40,60 5:a 6:left 10:break");
            setupScreen();
            editScene();
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "");
}

// What sceneSave writes, pictureRead reads back; a scene of that size maps 1:1 onto every
// panel, so --scene shows the saved walls as the editor did.
TEST_F(EditorTest, SavedScenesReadBackToTheSameWalls) {
    const std::string path = tempPath("saved.png");
    editOptions.savePath = path;
    ASSERT_EQ(sceneSaveOpen(path), "");
    edit("figure", [] {
        return "0:press1@" + at(1, 20, 20) + " 1:move@" + at(1, 300, 200) + " 2:release1@" + at(1, 300, 200) +
               " 3:press1@" + at(4, 306, 214) + " 4:release1@" + at(4, 306, 214) + " 5:enter";
    });
    WallMap shown[5];
    for (int i = 1; i <= 4; ++i) shown[i] = panelWalls(i);
    WallMap read;
    ASSERT_EQ(pictureRead(path, read), "");
    EXPECT_EQ(read.width, sceneBounds().width());
    EXPECT_EQ(read.height, sceneBounds().height());
    EXPECT_EQ(read.walls, shown[4].walls) << "the largest panel's walls";
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0044, 0044u) << "readable by others, as a file the user asked for";
    close();

    editOptions = EditOptions{};
    ASSERT_EQ(sceneParse(path, activeScene), "");
    ASSERT_EQ(sceneLoad(activeScene), "");
    const LaidOutScreen screen(640, 480);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(panelWalls(i).walls, shown[i].walls) << "panel " << i;
    std::remove(path.c_str());
}

// sceneSave writes through the output rule (outputs.h): the earlier file is replaced whole,
// nothing is left beside it, and what it wrote reads back.
TEST(SceneSave, ReplacesTheEarlierFileAndReadsBack) {
    const WallMap walls{9, 2, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    const std::string path = tempPath("replace.png");
    {
        std::FILE* old = std::fopen(path.c_str(), "w");
        ASSERT_NE(old, nullptr);
        std::fputs("old", old);
        std::fclose(old);
    }
    ASSERT_EQ(sceneSaveOpen(path), "");
    ASSERT_EQ(sceneSave(walls), "");
    WallMap read;
    ASSERT_EQ(pictureRead(path, read), "");
    EXPECT_EQ(read.width, 9);
    EXPECT_EQ(read.walls, walls.walls);
    const std::string prefix = "festo_editor_" + std::to_string(::getpid()) + "_";
    std::vector<std::string> left;
    if (std::FILE* ls = popen(("ls -a " + ::testing::TempDir()).c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, ls))
            if (std::string(line).rfind(prefix, 0) == 0) left.push_back(line);
        pclose(ls);
    }
    EXPECT_EQ(left.size(), 1u) << "the file alone, no temporary beside it";
    std::remove(path.c_str());
    EXPECT_NE(sceneSaveOpen("/nonexistent-festo-dir/s.png"), "");
}

// Strokes, a clear and undos (u, U, Ctrl+Z) in the square scene: each undo takes back the
// last stroke or clear, a clear empties the whole area (the chosen scene's walls too) and no
// frame or title changes; a stroke that changed nothing is no step.
TEST_F(EditorTest, ClearAndUndoTakeBackStrokesAndClears) {
    // A: row 30, x 20..60; B: row 60, x 20..60; an erasure of open pixels (no step); undo (B
    // gone), clear, Ctrl+Z (A back), stroke C on row 90, U (C gone).
    edit("square", [] {
        return "0:press1@" + at(1, 20, 30) + " 1:release1@" + at(1, 60, 30) + " 2:press1@" + at(1, 20, 60) +
               " 3:release1@" + at(1, 60, 60) + " 4:click3@" + at(1, 100, 100) + " 5:u 6:c 7:ctrl+z 8:press1@" +
               at(1, 20, 90) + " 9:release1@" + at(1, 60, 90) + " 10:U 11:enter";
    });
    const auto rowA = [](int x, int y) { return y >= 29 && y <= 31 && x >= 19 && x <= 61; };
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(wrongPixels(i, rowA), "") << "panel " << i;
    EXPECT_EQ(firstDifference(outsideAreas(), before), "") << "only the scene areas change";
    close();

    // A clear takes the figure's walls away too, inside the areas only (the frames, completed
    // by the editor, stay); its undo brings them back.
    edit("figure", [] { return "0:enter"; });
    WallMap figure[5];
    for (int i = 1; i <= 4; ++i) figure[i] = panelWalls(i);
    const std::string edited = outsideAreas();
    close();
    edit("figure", [] { return "0:c 10:enter"; });
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(wrongPixels(i, [](int, int) { return false; }), "") << "panel " << i;
    EXPECT_EQ(firstDifference(outsideAreas(), edited), "");
    close();
    edit("figure", [] { return "0:c 1:u 2:u 10:enter"; });
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(panelWalls(i).walls, figure[i].walls) << "panel " << i;
}

// The editor opened after a run (the console's "e") begins the next run: its rows say the fills
// have not started, with no counts, and not "done" with the last run's.
TEST_F(EditorTest, OpenedAfterARunTheFillsHaveNotStarted) {
    panels = panelTableFor(639, 479, fontBlankHeight);
    configureHeadless(640, 480, "100000:enter");  // at max speed the run ends before the key
    setupScreen();
    opened = true;
    paceConfigure(maxSpeed, false);
    ASSERT_TRUE(runChosenFills(false, false, 0));
    ASSERT_EQ(progressOfPanel(4).status.state, FillState::done);
    redrawScreen();
    editScene();
    paceConfigure(normalSpeed, false);
    for (int p = 1; p <= 4; ++p) {
        const FillProgress& record = progressOfPanel(p);
        EXPECT_EQ(record.status.state, FillState::waiting) << "panel " << p;
        EXPECT_FALSE(record.started) << "panel " << p;
        EXPECT_EQ(record.status.steps, 0) << "panel " << p;
        EXPECT_EQ(record.status.reads, 0) << "panel " << p;
    }
}

// Undo goes back editorUndoDepth steps and no further: of 66 dots, 64 undos leave the first two,
// and more undos change nothing.
TEST_F(EditorTest, UndoRemembersTheLast64Steps) {
    ASSERT_EQ(editorUndoDepth, 64u);
    edit("square", [] {
        std::string script;
        int t = 0;
        for (int k = 0; k < 66; ++k) script += std::to_string(t++) + ":click1@" + at(4, 10 + 4 * k, 100) + " ";
        for (int k = 0; k < 70; ++k) script += std::to_string(t++) + ":u ";
        return script + std::to_string(t) + ":enter";
    });
    const auto firstTwo = [](int x, int y) {
        return y >= 99 && y <= 101 && ((x >= 9 && x <= 11) || (x >= 13 && x <= 15));
    };
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(wrongPixels(i, firstTwo), "") << "panel " << i;
}

// The start is marked by the view in every panel, where the start lies there, as a cross cut
// to the scene area; the framebuffer never holds it; a new start moves the mark and the end of
// the editing takes it away.
TEST(EditorStart, IsMarkedInEveryPanelByTheViewAlone) {
    configureHeadless(640, 480, "");
    setupScreen();
    composerOpen(programComposer(), 640, 480, headlessLayout(640, 480, false));
    SceneEditor editor;
    editorBegin(editor);
    const Composer& c = programComposer();
    const auto marked = [&](int panel, int x, int y) {
        const std::size_t i = static_cast<std::size_t>(panels[panel].y1 + y) * c.layout.screen.w + panels[panel].x1 + x;
        return c.markCount[i] > 0;
    };
    const auto markedPixels = [&] {
        int n = 0;
        for (const std::uint8_t m : c.markCount) n += m > 0;
        return n;
    };
    const auto click2 = [&](int panel, int x, int y) {
        editorHandle(editor, PointerEvent{PointerAction::press, 2, panels[panel].x1 + x, panels[panel].y1 + y, false});
        editorHandle(editor,
                     PointerEvent{PointerAction::release, 2, panels[panel].x1 + x, panels[panel].y1 + y, false});
        editorMarkStart(editor);
    };
    const std::string screenBefore = wholeScreen();
    click2(2, 100, 80);
    for (int i = 1; i <= 4; ++i) {
        for (int d = -3; d <= 3; ++d) {
            EXPECT_TRUE(marked(i, 100 + d, 80)) << "panel " << i << " dx " << d;
            EXPECT_TRUE(marked(i, 100, 80 + d)) << "panel " << i << " dy " << d;
        }
        EXPECT_FALSE(marked(i, 101, 81));
        EXPECT_FALSE(marked(i, 104, 80));
    }
    EXPECT_EQ(markedPixels(), 4 * 13);
    EXPECT_EQ(wholeScreen(), screenBefore) << "the framebuffer is unchanged";
    click2(3, 3, 12);  // the scene's corner: the cross is cut to the area
    EXPECT_FALSE(marked(1, 100, 80));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(marked(i, 3, 12) && marked(i, 6, 12) && marked(i, 3, 15)) << "panel " << i;
        EXPECT_FALSE(marked(i, 2, 12) || marked(i, 3, 11)) << "panel " << i;
    }
    EXPECT_EQ(markedPixels(), 4 * 7);
    editorMarkStart(editor, false);
    EXPECT_EQ(markedPixels(), 0);
    composerClose(programComposer());
    closegraph();
    startOption = StartOption{};
    activeScene = Scene{};
}

// --save-scene keeps an open start as "X,Y" under festo-start; --scene FILE.png takes it back.
// A start on a wall is not written.
TEST_F(EditorTest, SavedScenesKeepTheStart) {
    const std::string path = tempPath("start.png");
    editOptions.savePath = path;
    ASSERT_EQ(sceneSaveOpen(path), "");
    edit("square", [] { return "0:click2@" + at(3, 100, 80) + " 5:enter"; });
    close();
    PngRgba picture;
    ASSERT_EQ(pngRead(path, picture, {sceneStartKeyword}), "");
    ASSERT_EQ(picture.texts.size(), 1u);
    EXPECT_EQ(picture.texts[0].keyword, "festo-start");
    EXPECT_EQ(picture.texts[0].text, "97,68");
    Scene scene;
    ASSERT_EQ(sceneParse(path, scene), "");
    ASSERT_EQ(sceneLoad(scene), "");
    StartOption start;
    ASSERT_EQ(pictureStart(scene, false, 640, 480, start), "");
    EXPECT_TRUE(start.given);
    EXPECT_EQ(start.x, 97);
    EXPECT_EQ(start.y, 68);

    startOption = StartOption{};
    ASSERT_EQ(sceneSaveOpen(path), "");
    edit("square", [] { return "0:click2@" + at(3, 100, 80) + " 1:click1@" + at(3, 100, 80) + " 5:enter"; });
    ASSERT_EQ(pngRead(path, picture, {sceneStartKeyword}), "");
    EXPECT_TRUE(picture.texts.empty()) << "a start under a wall is not kept";
    std::remove(path.c_str());
}

// A file's start is used where it could be given as --start, on a wall too, as --start is;
// any other is refused with one line naming the chunk, never replaced by the seed rule. The
// picture: 20 x 10, one wall pixel at 5,5.
TEST(PictureStart, AStartThatCouldBeGivenAsStartIsTakenAndAnyOtherRefused) {
    std::vector<std::uint8_t> walls(200, 0);
    walls[5 * 20 + 5] = 1;
    const std::string range = ": outside the scene at 640x480, x must be 0 to 19 and y 0 to 9";
    const std::string xy = "\": expected X,Y in the picture's own pixels, e.g. 100,80";
    const struct {
        const char* text;  // nullptr: no chunk
        bool taken;
        std::string loadLine, startLine;  // after "--scene PATH: festo-start chunk"
    } cases[] = {{"3,4", true, "", ""},
                 {"19,9", true, "", ""},
                 {"5,5", true, "", ""},
                 {"20,4", false, "", " 20,4" + range},
                 {"3,10", false, "", " 3,10" + range},
                 {"3;4", false, " \"3;4" + xy, ""},
                 {"", false, " \"" + xy, ""},
                 {nullptr, false, "", ""}};
    const std::string path = tempPath("file-start.png");
    const std::string named = "--scene " + path + ": festo-start chunk";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no chunk");
        std::string line;
        const int output = outputOpen("scene", path, line);
        ASSERT_GE(output, 0) << line;
        PngImage image{20, 10, walls.data(), 20, 1, {}, {{"Comment", "3,4"}}};
        if (c.text) image.texts.push_back({sceneStartKeyword, c.text});
        ASSERT_EQ(pngWrite(image, output), "");
        ASSERT_EQ(outputCommit(output), "");
        Scene scene;
        ASSERT_EQ(sceneParse(path, scene), "");
        const std::string loaded = sceneLoad(scene);
        EXPECT_EQ(loaded, c.loadLine.empty() ? "" : named + c.loadLine);
        if (!loaded.empty()) continue;
        StartOption start;
        EXPECT_EQ(pictureStart(scene, false, 640, 480, start), c.startLine.empty() ? "" : named + c.startLine);
        EXPECT_EQ(start.given, c.taken);
        if (c.taken) {
            EXPECT_EQ(start.text, c.text);
        }
        Scene unread;
        ASSERT_EQ(sceneParse(path, unread), "");
        EXPECT_EQ(sceneLoad(unread, false), "") << "with --start given the chunk is not read";
        EXPECT_EQ(unread.startText, "");
    }
    std::remove(path.c_str());
}

}  // namespace
