// graph.cpp - screen state, opening and closing, viewport, colours, single pixels.
#include <cstdio>
#include <cstdlib>

#include "graphics_state.h"
#include "key_script.h"
#include "output_file.h"
#include "png_writer.h"
#include "recording.h"
#include "runtime.h"

WindowOpener windowOpener = nullptr;

namespace {
// Never destroyed. When the X server goes away, Xlib ends the program with exit(1) from inside
// an SDL call; destroying the window back end at that exit would talk to the broken connection
// again, and that call never returns. The program's own ends close the back end first
// (closegraph, haltProgram), so nothing is left undone. A union member is not destroyed with
// the union; unlike a heap object, a static one is reached without loading its address first,
// which every pixel call does.
union NeverDestroyed {
    GraphicsState state;
    NeverDestroyed() : state() {}
    ~NeverDestroyed() {}  // NOLINT(modernize-use-equals-default): defaulted, it would be deleted
} holder;
GraphicsState& state = holder.state;
bool configured = false;

constexpr int grError = -11;

bool sizeInRange(int w, int h) {
    return w >= minScreenWidth && w <= maxScreenWidth && h >= minScreenHeight && h <= maxScreenHeight;
}
}  // namespace

GraphicsState& graphicsState() { return state; }

const std::array<Rgb, 16>& defaultPalette() {
    static const std::array<Rgb, 16> palette{{
        {0x00, 0x00, 0x00},
        {0x00, 0x00, 0xAA},
        {0x00, 0xAA, 0x00},
        {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00},
        {0xAA, 0x00, 0xAA},
        {0xAA, 0x55, 0x00},
        {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55},
        {0x55, 0x55, 0xFF},
        {0x55, 0xFF, 0x55},
        {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55},
        {0xFF, 0x55, 0xFF},
        {0xFF, 0xFF, 0x55},
        {0xFF, 0xFF, 0xFF},
    }};
    return palette;
}

namespace {
// The end of a graphics call with graphics not open: cold and without return, so that the
// check inlined into every pixel read keeps nothing in the caller's frame for it.
[[noreturn, gnu::cold]] void graphicsNotOpen() {
    std::fflush(stdout);
    std::fputs("BGI Error: Graphics not initialized (use InitGraph)\n", stderr);
    std::exit(exitNoGraphics);
}
}  // namespace

void requireGraphics() {
    if (!state.open) graphicsNotOpen();
}

ScreenConfigError configureScreen(const ScreenOptions& options) {
    if (!sizeInRange(options.width, options.height))
        return {ScreenSetting::size, "screen size " + std::to_string(options.width) + "x" +
                                         std::to_string(options.height) +
                                         " is out of range: width 320 to 7680, height 200 to 4320"};
    std::vector<ScriptedKey> keys;
    if (std::string error = parseKeyScript(options.keys, keys); !error.empty()) return {ScreenSetting::keys, error};
    // The screenshot's file is opened now, its temporary made, so that a path that cannot be
    // written is refused before anything is drawn.
    outputAbandon(state.screenshotOutput);
    state.screenshotOutput = -1;
    if (!options.screenshotPath.empty()) {
        std::string line;
        state.screenshotOutput = outputOpen("screenshot", options.screenshotPath, line);
        if (state.screenshotOutput < 0) return {ScreenSetting::screenshot, line};
    }
    if (std::string line = recordingConfigure(options.recordPath); !line.empty())
        return {ScreenSetting::recording, line};
    state.options = options;
    configured = true;
    return {};
}

namespace {
// Whether a screen's buffer can be had: tried with malloc, which answers null rather than
// ending the run, and given back at once for the buffer to take. The buffer is the one large
// request of initgraph; without it the screen cannot be opened.
bool screenMemoryAvailable(int width, int height) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height), &bytes)) return false;
    void* probe = std::malloc(bytes);
    std::free(probe);
    return probe != nullptr;
}

// The back end and the screen's buffer; "" or why they cannot be had. Smaller allocations that
// fail here end the run with runtime error 203, as everywhere.
std::string openScreen() {
    const int w = state.options.width, h = state.options.height;
    if (!screenMemoryAvailable(w, h))
        return "no memory for a " + std::to_string(w) + "x" + std::to_string(h) + " screen";
    std::string error;
    if (state.options.backend == Backend::headless)
        state.presenter = openHeadlessPresenter(state.options, state.keys, error);
    else if (windowOpener) state.presenter = windowOpener(state.options, state.keys, error);
    else error = "this build has no window back end";
    if (!state.presenter) return error;
    state.screen.resize(w, h);
    recordingStart(w, h, state.options.plain);
    return "";
}
}  // namespace

void initgraph(int& driver, int& mode, const char* /*driverDirectory: nothing is loaded*/) {
    if (state.open) closegraph();
    if (!configured) state.options = ScreenOptions{};
    state.keys = KeyBuffer{};
    if (const std::string error = openScreen(); !error.empty()) {
        reportLine("cannot open graphics: " + error);
        state.result = grNotDetected;
        driver = -2;
        return;
    }
    state.virtualClock = state.presenter->virtualClock();
    state.screenshotSaved = false;
    state.open = true;
    state.result = grOk;
    DrawingState& drawing = state;
    drawing = DrawingState{};
    drawing.viewRight = state.options.width - 1;
    drawing.viewBottom = state.options.height - 1;
    driver = 9;  // VGA
    mode = 2;    // its 16-colour high-resolution mode
}

int graphresult() {
    const int r = state.result;
    state.result = grOk;
    return r;
}

// A picture that failed is not tried again unchanged, so its line is said once.
std::string writeRequestedScreenshot() {
    if (!state.open || state.screenshotOutput < 0 || state.outputFailed) return "";
    if (state.screenshotSaved && state.savedVersion == state.screen.version) return "";
    std::string error = writePng(state.screen, state.screenshotOutput);
    state.screenshotSaved = error.empty();
    state.savedVersion = state.screen.version;
    if (!error.empty()) state.outputFailed = true;
    return error;
}

// A screenshot that cannot be written ends the run now, not after the final key.
void writeScreenshot() {
    requireGraphics();
    if (const std::string error = writeRequestedScreenshot(); !error.empty()) haltOnOutputError(error);
}

bool outputFailed() { return state.outputFailed; }

std::string finishRequestedRecording() {
    if (!state.open || !recordingActive()) return "";
    const std::uint64_t now = clockUs();
    recordingCompose(state.screen, now);
    std::string error = recordingFinish(now);
    if (!error.empty()) state.outputFailed = true;
    return error;
}

void shutDownGraphics() {
    state.virtualClock = nullptr;
    state.presenter.reset();
    state.open = false;
}

// A screenshot that cannot be written is said here; whether the run then fails is the
// program's decision (outputFailed).
void closegraph() {
    requireGraphics();
    if (const std::string error = writeRequestedScreenshot(); !error.empty()) reportLine(error);
    if (const std::string error = finishRequestedRecording(); !error.empty()) reportLine(error);
    shutDownGraphics();
}

void setbkcolor(int colour) {
    requireGraphics();
    state.background = colour & 15;
}

void cleardevice() {
    requireGraphics();
    Framebuffer& screen = state.screen;
    // Row by row: the bytes past each row's end stay 0, as in every framebuffer.
    for (int y = 0; y < screen.height; ++y)
        std::fill_n(&screen.pixels[static_cast<std::size_t>(y) * screen.pitch], screen.width,
                    static_cast<std::uint8_t>(state.background));
    screen.markAll();
    state.currentX = state.currentY = 0;
}

int getmaxx() {
    requireGraphics();
    return state.screen.width - 1;
}

int getmaxy() {
    requireGraphics();
    return state.screen.height - 1;
}

void setcolor(int colour) {
    requireGraphics();
    state.colour = colour & 15;
}

int getcolor() {
    requireGraphics();
    return state.colour;
}

void setlinestyle(int linestyle, unsigned upattern, int thickness) {
    requireGraphics();
    if (linestyle < 0 || linestyle > 4 || (thickness != 1 && thickness != 3)) {
        state.result = grError;
        return;
    }
    state.lineSettings = LineSettingsType{linestyle, upattern, thickness};
}

void getlinesettings(LineSettingsType& settings) {
    requireGraphics();
    settings = state.lineSettings;
}

void setviewport(int x1, int y1, int x2, int y2, int clip) {
    requireGraphics();
    if (x1 < 0 || y1 < 0 || x2 >= state.screen.width || y2 >= state.screen.height || x1 > x2 || y1 > y2) {
        state.result = grError;
        return;
    }
    state.viewLeft = x1, state.viewTop = y1, state.viewRight = x2, state.viewBottom = y2;
    state.clip = clip != 0;
    state.currentX = state.currentY = 0;
}

void getviewsettings(ViewPortType& viewport) {
    requireGraphics();
    viewport = ViewPortType{state.viewLeft, state.viewTop, state.viewRight, state.viewBottom, state.clip ? 1 : 0};
}

void putpixel(int x, int y, int colour) {
    requireGraphics();
    plotClipped(state, x, y, colour);
}

unsigned getpixel(int x, int y) {
    requireGraphics();
    // Unsigned, a position left of or above the screen is as far out as one beyond it: one
    // comparison per axis, for the call that the fills make four times per pixel.
    // Everything is read before the test, so that a loop of calls (the span fill's scans) reads
    // it once rather than on every call.
    const auto sx = static_cast<unsigned>(state.viewLeft + x), sy = static_cast<unsigned>(state.viewTop + y);
    const auto width = static_cast<unsigned>(state.screen.width), height = static_cast<unsigned>(state.screen.height);
    const std::size_t pitch = state.screen.pitch;
    const std::uint8_t* pixels = state.screen.pixels.data();
    if (sx >= width || sy >= height) return 0;
    return pixels[sy * pitch + sx];
}
