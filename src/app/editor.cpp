#include "editor.h"

#include <png.h>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph.h"
#include "layout.h"
#include "runtime.h"

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, set once
EditOptions editOptions;

namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the --save-scene output, once opened
int saveOutput = -1;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): its name, for a failure line of the editor's own
std::string savePath;

constexpr std::uint8_t enterCode = 13;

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

// Where --start may lie: inside every panel's start area.
bool startAllowed(int x, int y) {
    for (int i = 1; i <= 4; ++i)
        if (!startArea(panels[i]).contains(x, y)) return false;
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
        if (startAllowed(x, y))
            startOption = StartOption{true, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
        return;
    }
    editor.strokePanel = panel;
    editor.strokeButton = event.button;
    editor.lastX = x, editor.lastY = y;
    std::vector<Pixel> changed;
    brush(editor, x, y, event.button == 1, changed);
    showChanges(editor, changed);
}

// A move or the release of the stroke's button: the line from the stroke's last point.
void extendStroke(SceneEditor& editor, const PointerEvent& event) {
    const Panel& panel = panels[editor.strokePanel];
    const int x = event.x - panel.x1, y = event.y - panel.y1;
    std::vector<Pixel> changed;
    brushLine(editor, editor.lastX, editor.lastY, x, y, editor.strokeButton == 1, changed);
    editor.lastX = x, editor.lastY = y;
    showChanges(editor, changed);
}

// --- the PNG -------------------------------------------------------------------------------

struct PngBytes {
    std::vector<unsigned char> bytes;
    char message[256] = "";
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* out = static_cast<PngBytes*>(png_get_error_ptr(png));
    std::snprintf(out->message, sizeof out->message, "%s", message);
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<PngBytes*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}
void flushNothing(png_structp) {}

// Holds the setjmp that libpng's errors jump back to: nothing with a destructor lives here.
bool encodeRows(png_structp png, png_infop info, const WallMap& walls, PngBytes* out, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(walls.width), static_cast<png_uint_32>(walls.height), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = (static_cast<std::size_t>(walls.width) + 7) / 8;
    for (int y = 0; y < walls.height; ++y) {
        std::memset(row, 0, rowBytes);
        for (int x = 0; x < walls.width; ++x)
            if (walls.wall(x, y)) row[x / 8] = static_cast<png_byte>(row[x / 8] | (0x80 >> (x % 8)));
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// The walls as a 1-bit grey PNG in memory; "" or the reason.
std::string encodeWalls(const WallMap& walls, PngBytes& out) {
    std::vector<png_byte> row((static_cast<std::size_t>(walls.width) + 7) / 8);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && encodeRows(png, info, walls, &out, row.data());
    png_destroy_write_struct(&png, &info);
    if (written) return "";
    return out.message[0] ? out.message : std::strerror(ENOMEM);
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
            }
            break;
    }
}

std::string editorHelp() {
    std::string help = "edit: left draw, right erase, middle start, Enter run";
    if (startOption.given) help += "; start " + std::to_string(startOption.x) + "," + std::to_string(startOption.y);
    return help;
}

void editScene() {
    SceneEditor editor;
    editorBegin(editor);
    std::string help = editorHelp();
    viewSetEditing(true, help.c_str());
    for (;;) {
        PointerEvent event;
        while (pointerEvent(event)) editorHandle(editor, event);
        if (std::string now = editorHelp(); now != help) {
            help = now;
            viewSetEditing(true, help.c_str());
        }
        if (keyPressed()) {
            const std::uint8_t code = readKey();  // a break request ends the program here
            if (code == enterCode) break;
            if (code == 0) readKey();  // the second code of a key without a character
            continue;
        }
        waitForInput();
    }
    viewSetEditing(false);
    if (saveOutput < 0) return;
    if (const std::string line = sceneSave(editor.walls); !line.empty()) haltOnOutputError(line);
}

std::string sceneSaveOpen(const std::string& path) {
    std::string line;
    savePath = path;
    saveOutput = outputOpen("scene", path, line);
    return line;
}

std::string sceneSave(const WallMap& walls) {
    const int output = saveOutput;
    saveOutput = -1;  // written once
    PngBytes png;
    if (std::string why = encodeWalls(walls, png); !why.empty()) {
        outputAbandon(output);
        return "cannot write scene \"" + savePath + "\": " + why;
    }
    if (std::string line = outputWrite(output, png.bytes.data(), png.bytes.size()); !line.empty()) return line;
    return outputCommit(output);
}
