#include "editor.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "code_view.h"
#include "graph.h"
#include "keyboard.h"
#include "layout.h"
#include "outputs.h"
#include "panel_status.h"
#include "png_image.h"
#include "pointer.h"
#include "progress.h"

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, set once
EditOptions editOptions;

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the --save-scene output, once opened
int saveOutput = -1;

constexpr int startMarkColour = 14;  // shown in its light variant, white
constexpr int startMarkArm = 3;      // the cross's arms, pixels beside its middle

struct Pixel {
    int x, y;
};

// The panel whose viewport holds the screen point, or 0.
int panelAt(int x, int y) {
    for (int i = 1; i <= 4; ++i)
        if (x >= panels[i].x1 && x <= panels[i].x2 && y >= panels[i].y1 && y <= panels[i].y2) return i;
    return 0;
}

std::size_t wallIndex(const SceneEditor& editor, int x, int y) {
    return static_cast<std::size_t>(y - editor.bounds.top) * static_cast<std::size_t>(editor.walls.width) +
           static_cast<std::size_t>(x - editor.bounds.left);
}

// Where --start may lie: inside every panel's scene area, where the edited scene lies at the
// same place in all four.
bool startAllowed(int x, int y) {
    for (int i = 1; i <= 4; ++i)
        if (!sceneArea(panels[i]).contains(x, y)) return false;
    return true;
}

// The 3 x 3 brush at (x, y), cut to the bounds; the pixels it changed go to `changed`.
void brush(SceneEditor& editor, int x, int y, bool wall, std::vector<Pixel>& changed) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (!editor.bounds.contains(px, py)) continue;
            std::uint8_t& cell = editor.walls.walls[wallIndex(editor, px, py)];
            if (cell == (wall ? 1 : 0)) continue;
            cell = wall ? 1 : 0;
            changed.push_back({px, py});
        }
}

// The brush at every point of the line from (x0, y0) to (x1, y1), ends included (Bresenham).
void brushLine(SceneEditor& editor, int x0, int y0, int x1, int y1, bool wall, std::vector<Pixel>& changed) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int error = dx + dy;;) {
        brush(editor, x0, y0, wall, changed);
        if (x0 == x1 && y0 == y1) return;
        const int twice = 2 * error;
        if (twice >= dy) error += dy, x0 += sx;
        if (twice <= dx) error += dx, y0 += sy;
    }
}

// The pixels a stroke changed go to its step.
void record(SceneEditor& editor, const std::vector<Pixel>& changed) {
    for (const Pixel& p : changed)
        editor.stroke.pixels.push_back(static_cast<std::uint32_t>(wallIndex(editor, p.x, p.y)));
}

// Shows the changed pixels in every panel whose scene area holds them.
void showChanges(const SceneEditor& editor, const std::vector<Pixel>& changed) {
    if (changed.empty()) return;
    for (int i = 1; i <= 4; ++i) {
        activatePanel(panels[i]);
        const SceneArea area = sceneArea(panels[i]);
        for (const Pixel& p : changed)
            if (area.contains(p.x, p.y))
                putpixel(p.x, p.y,
                         editor.walls.wall(p.x - editor.bounds.left, p.y - editor.bounds.top) ? panels[i].colour : 0);
    }
}

void press(SceneEditor& editor, const PointerEvent& event) {
    const int panel = panelAt(event.x, event.y);
    if (editor.strokePanel != 0 || panel == 0) return;
    const int x = event.x - panels[panel].x1, y = event.y - panels[panel].y1;
    if (event.button == 2 || (event.button == 1 && event.shift)) {
        if (startAllowed(x, y))  // kept in scene coordinates, the saved picture's
            startOption = StartOption{true, static_cast<std::int16_t>(x - editor.bounds.left),
                                      static_cast<std::int16_t>(y - editor.bounds.top), ""};
        return;
    }
    editor.strokePanel = panel;
    editor.strokeButton = event.button;
    editor.lastX = x, editor.lastY = y;
    editor.stroke = EditorStep{{}, static_cast<std::uint8_t>(event.button == 1 ? 0 : 1)};
    std::vector<Pixel> changed;
    brush(editor, x, y, event.button == 1, changed);
    record(editor, changed);
    showChanges(editor, changed);
}

// A move or the release of the stroke's button: the line from the stroke's last point.
void extendStroke(SceneEditor& editor, const PointerEvent& event) {
    const Panel& panel = panels[editor.strokePanel];
    const int x = event.x - panel.x1, y = event.y - panel.y1;
    std::vector<Pixel> changed;
    brushLine(editor, editor.lastX, editor.lastY, x, y, editor.strokeButton == 1, changed);
    editor.lastX = x, editor.lastY = y;
    record(editor, changed);
    showChanges(editor, changed);
}

// A step that changed something becomes the last that undo takes back.
void pushStep(SceneEditor& editor, EditorStep step) {
    if (step.pixels.empty()) return;
    if (editor.steps.size() == editorUndoDepth) editor.steps.erase(editor.steps.begin());
    editor.steps.push_back(std::move(step));
}

// Sets the map's `pixels` to `value` and shows them.
void setPixels(SceneEditor& editor, const std::vector<std::uint32_t>& pixels, std::uint8_t value) {
    std::vector<Pixel> changed;
    changed.reserve(pixels.size());
    const auto width = static_cast<std::uint32_t>(editor.walls.width);
    for (const std::uint32_t i : pixels) {
        editor.walls.walls[i] = value;
        changed.push_back(
            {editor.bounds.left + static_cast<int>(i % width), editor.bounds.top + static_cast<int>(i / width)});
    }
    showChanges(editor, changed);
}

void clearWalls(SceneEditor& editor) {
    EditorStep step{{}, 1};
    for (std::size_t i = 0; i < editor.walls.walls.size(); ++i)
        if (editor.walls.walls[i] != 0) step.pixels.push_back(static_cast<std::uint32_t>(i));
    setPixels(editor, step.pixels, 0);
    pushStep(editor, std::move(step));
}

void undo(SceneEditor& editor) {
    if (editor.steps.empty()) return;
    const EditorStep step = std::move(editor.steps.back());
    editor.steps.pop_back();
    setPixels(editor, step.pixels, step.before);
}

// The start's cross in every panel, in scene coordinates, cut to each panel's scene area.
void markStart(const SceneEditor& editor, const StartOption& start, bool on) {
    const int x = editor.bounds.left + start.x, y = editor.bounds.top + start.y;
    for (int i = 1; i <= 4; ++i) {
        activatePanel(panels[i]);
        const SceneArea a = sceneArea(panels[i]);
        if (!a.contains(x, y)) continue;
        viewMarkWaitingBand(std::max(x - startMarkArm, a.left), y, std::min(x + startMarkArm, a.right), y,
                            startMarkColour, on);
        viewMarkWaitingBand(x, std::max(y - startMarkArm, a.top), x, std::min(y + startMarkArm, a.bottom),
                            startMarkColour, on);
    }
}

}  // namespace

void editorBegin(SceneEditor& editor) {
    editor = SceneEditor{};
    editor.bounds = sceneBounds();
    editor.walls = WallMap{editor.bounds.width(), editor.bounds.height(),
                           std::vector<std::uint8_t>(static_cast<std::size_t>(editor.bounds.width()) *
                                                     static_cast<std::size_t>(editor.bounds.height()))};
    // Each pixel from the last panel (the largest comes last) whose area holds it.
    for (int i = 1; i <= 4; ++i) {
        activatePanel(panels[i]);
        const SceneArea area = sceneArea(panels[i]);
        for (int y = area.top; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x)
                editor.walls.walls[wallIndex(editor, x, y)] = getpixel(x, y) != 0 ? 1 : 0;
    }
    for (int i = 1; i <= 4; ++i) {
        activatePanel(panels[i]);
        completeFrame(panels[i]);
        const SceneArea area = sceneArea(panels[i]);
        for (int y = area.top; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x)
                putpixel(x, y, editor.walls.wall(x - editor.bounds.left, y - editor.bounds.top) ? panels[i].colour : 0);
    }
    // From now on the scene is the editor's: a picture of the bounds' size, which lies at the same
    // place in every panel (and so does a start in its coordinates).
    activeScene = Scene{SceneKind::picture, defaultMazeSeed, "", editor.walls, ""};
}

void editorHandle(SceneEditor& editor, const PointerEvent& event) {
    switch (event.action) {
        case PointerAction::press: press(editor, event); break;
        case PointerAction::move:
            if (editor.strokePanel != 0) extendStroke(editor, event);
            break;
        case PointerAction::release:
            if (editor.strokePanel != 0 && event.button == editor.strokeButton) {
                extendStroke(editor, event);
                editor.strokePanel = 0;
                pushStep(editor, std::move(editor.stroke));
                editor.stroke = EditorStep{};
            }
            break;
    }
}

void editorKey(SceneEditor& editor, std::uint8_t code) {
    if (editor.strokePanel != 0) return;  // a stroke is under way: it is not a step yet
    if (code == 'c' || code == 'C') clearWalls(editor);
    if (code == 'u' || code == 'U' || code == ctrlZKey) undo(editor);
}

void editorMarkStart(SceneEditor& editor, bool shown) {
    const StartOption now = shown ? startOption : StartOption{};
    if (now.given == editor.marked.given && (!now.given || (now.x == editor.marked.x && now.y == editor.marked.y)))
        return;
    if (editor.marked.given) markStart(editor, editor.marked, false);
    if (now.given) markStart(editor, now, true);
    editor.marked = now;
}

std::vector<ViewItem> editorButtons() {
    constexpr std::uint8_t grey = 7, white = 15;
    return {{{"left", white}, {" draw", grey}},    {{"right", white}, {" erase", grey}},
            {{"middle", white}, {" start", grey}}, {{"c", white}, {" clear", grey}},
            {{"u", white}, {" undo", grey}},  // Ctrl+Z too; the line stays within 78 columns
            {{"Enter", white}, {" run", grey}}};
}

std::string editorHelp() {
    std::string help = "edit: left draw, right erase, middle start, Enter run";
    if (startOption.given) help += "; start " + std::to_string(startOption.x) + "," + std::to_string(startOption.y);
    return help;
}

namespace {
// The second code of a key without a character follows its 0; 256 plus it names the key.
int readEditorKey(std::uint8_t code) {
    if (code != 0) return code;
    return keyPressed() ? 256 + readKey() : 256;
}

bool editorUses(int key) { return key == 'c' || key == 'C' || key == 'u' || key == 'U' || key == ctrlZKey; }
}  // namespace

bool editScene(EditorKeyHook otherKey, void* owner) {
    // What is drawn here is the next run's scene: its fills have not started, whatever ran before,
    // and the code pane shows none of them.
    progressStartRun(fillNames());
    codeViewForget();
    SceneEditor editor;
    editorBegin(editor);
    std::string help = editorHelp();
    viewSetEditing(true, help);
    for (;;) {
        editorMarkStart(editor);
        PointerEvent event;
        while (pointerEvent(event)) editorHandle(editor, event);
        editorMarkStart(editor);
        if (std::string now = editorHelp(); now != help) {
            help = now;
            viewSetEditing(true, help);
        }
        if (keyPressed()) {
            const std::uint8_t code = readKey();  // a break request ends the program here
            if (code == enterKey) break;
            const int key = readEditorKey(code);
            if (key < 256) editorKey(editor, code);
            if (otherKey && !editorUses(key) && otherKey(owner, key)) {
                editorMarkStart(editor, false);
                viewSetEditing(false);
                return false;
            }
            continue;
        }
        waitForInput();
    }
    editorMarkStart(editor, false);
    viewSetEditing(false);
    activeScene.picture = editor.walls;
    if (saveOutput < 0 || editOptions.savePath.empty()) return true;  // no --save-scene asked for now
    if (const std::string line = sceneSave(editor.walls); !line.empty()) haltOnOutputError(line);
    return true;
}

std::string sceneSaveOpen(const std::string& path) {
    std::string line;
    saveOutput = outputOpen("scene", path, line);
    return line;
}

bool sceneSaved() { return saveOutput >= 0 && !editOptions.savePath.empty(); }

std::string sceneSave(const WallMap& walls) {
    const int output = saveOutput;
    // The console saves each drawing it runs: the one before is replaced.
    if (std::string line = outputRestart(output); !line.empty()) {
        saveOutput = -1;
        return line;
    }
    // One byte a pixel, 1 for a wall: at 1 bit of grey, white walls on black.
    PngImage image{walls.width,
                   walls.height,
                   walls.walls.data(),
                   static_cast<std::size_t>(walls.width),
                   1,
                   {},
                   {{"Software", "festo"}, {"Comment", "festo scene: white is wall"}}};
    if (startOption.given && startOption.x < walls.width && startOption.y < walls.height &&
        !walls.wall(startOption.x, startOption.y))
        image.texts.push_back({sceneStartKeyword, std::to_string(startOption.x) + "," + std::to_string(startOption.y)});
    std::string line = pngWrite(image, output);  // a failed write abandons the output
    if (line.empty()) line = outputCommit(output);
    if (!line.empty()) saveOutput = -1;
    return line;
}
