// display.cpp - opening and closing graphics on a back end: configureScreen, initgraph,
// closegraph, the screenshot and the recording at the end.
//
// initgraph opens the headless back end or the one display back end the build links
// (registerDisplayBackend), gives the graphics layer its screen and resets its drawing state.
#include <cstdio>
#include <cstdlib>

#include "backend_state.h"
#include "clock.h"
#include "composer.h"
#include "frame_step.h"
#include "graphics_state.h"
#include "key_script.h"
#include "modules.h"
#include "never_destroyed.h"
#include "output_file.h"
#include "outputs.h"
#include "png_codec.h"
#include "process.h"
#include "program_end.h"
#include "recording.h"
#include "viewer.h"

namespace {
// Never destroyed. When the X server goes away, Xlib ends the program with exit(1) from inside
// an SDL call; destroying the window back end at that exit would talk to the broken connection
// again, and that call never returns. The program's own ends close the back end first
// (closegraph, haltProgram), so nothing is left undone.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one back end, read in place by every wait
NeverDestroyed<BackendState> theBackend;

// What the window module may call in the program (presenter.h).
const DisplayModuleCalls programCalls{
    .interface = displayModuleInterface,
    .reportLine = reportLine,
    .reportGraphicsNotOpen = reportGraphicsNotOpen,
    .haltProgram = haltProgram,
    .breakSignalled = breakSignalled,
    .keyBufferPush = keyBufferPush,
    .programComposer = programComposer,
    .composerOpen = composerOpen,
    .composerClose = composerClose,
    .plainLayout = plainLayout,
    .chooseLayout = chooseLayout,
    .defaultPalette = defaultPalette,
    .viewCursorShown = viewCursorShown,
    .framePresent = [](FrameStep& frames, Framebuffer& screen, std::uint64_t atUs) { frames.present(screen, atUs); },
    .frameDue = [](const FrameStep& frames, std::uint64_t atUs) { return frames.due(atUs); },
    .framePending = [](const FrameStep& frames) { return frames.pending(); },
    .framePictureAt = [](const FrameStep& frames, std::uint64_t untilUs) { return frames.pictureAt(untilUs); },
    .framePicture = [](FrameStep& frames, std::uint64_t atUs, std::uint64_t nowUs) { frames.picture(atUs, nowUs); },
    .frameOpeningTitle = [](FrameStep& frames) -> const std::string& { return frames.openingTitle(); },
    .frameBeforeWait = FrameStep::beforeWait,
};

// The window back end's opener, its module loaded the first time and handed the program's
// calls; null with `error` set when it cannot be had.
PresenterOpener displayWindowBackend(std::string& error) {
    BackendState& b = backendState();
    if (!b.displayOpen) {
        ModuleFailure failure = ModuleFailure::none;
        void* entry = moduleEntry(windowModuleName, displayModuleEntry, failure, error);
        if (!entry) {
            error = "no window back end: " + error;
            return nullptr;
        }
        const PresenterOpener open = reinterpret_cast<DisplayModuleEntry>(entry)(&programCalls);
        if (!open) {
            error = std::string("no window back end: ") + windowModuleName + " is from another version of festo";
            return nullptr;
        }
        registerDisplayBackend("window", open);
    }
    return b.displayOpen;
}

bool sizeInRange(int w, int h) {
    return w >= minScreenWidth && w <= maxScreenWidth && h >= minScreenHeight && h <= maxScreenHeight;
}
}  // namespace

BackendState& backendState() { return theBackend.value; }

bool registerDisplayBackend(const char* name, PresenterOpener open) {
    BackendState& b = backendState();
    if (b.displayOpen) {
        std::fprintf(stderr, "festo: two display back ends linked: %s and %s\n", b.displayName, name);
        std::abort();
    }
    b.displayName = name;
    b.displayOpen = open;
    return true;
}

ScreenConfigError configureScreen(const ScreenOptions& options) {
    BackendState& b = backendState();
    if (!sizeInRange(options.width, options.height))
        return {ScreenSetting::size, "screen size " + std::to_string(options.width) + "x" +
                                         std::to_string(options.height) +
                                         " is out of range: width 320 to 7680, height 200 to 4320"};
    std::vector<ScriptedKey> keys;
    if (std::string error = parseKeyScript(options.keys, keys); !error.empty()) return {ScreenSetting::keys, error};
    // The screenshot's file is opened now, its temporary made, so that a path that cannot be
    // written is refused before anything is drawn.
    outputAbandon(b.screenshotOutput);
    b.screenshotOutput = -1;
    if (!options.screenshotPath.empty()) {
        std::string line;
        b.screenshotOutput = outputOpen("screenshot", options.screenshotPath, line);
        if (b.screenshotOutput < 0) return {ScreenSetting::screenshot, line};
    }
    if (std::string line = recordingConfigure(options.recordPath); !line.empty())
        return {ScreenSetting::recording, line};
    b.options = options;
    b.configured = true;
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
std::string openScreen(BackendState& b, GraphicsState& g) {
    const int w = b.options.width, h = b.options.height;
    if (!screenMemoryAvailable(w, h))
        return "no memory for a " + std::to_string(w) + "x" + std::to_string(h) + " screen";
    std::string error;
    if (b.options.backend == Backend::headless) b.presenter = openHeadlessPresenter(b.options, b.keys, error);
    else if (const PresenterOpener open = displayWindowBackend(error)) b.presenter = open(b.options, b.keys, error);
    if (!b.presenter) return error;
    g.screen.resize(w, h);
    recordingStart(w, h, b.options.plain);
    return "";
}
}  // namespace

void initgraph(int& driver, int& mode, const char* /*driverDirectory: nothing is loaded*/) {
    BackendState& b = backendState();
    GraphicsState& g = graphicsState();
    if (g.open) closegraph();
    if (!b.configured) b.options = ScreenOptions{};
    b.keys = KeyBuffer{};
    if (const std::string error = openScreen(b, g); !error.empty()) {
        reportLine("cannot open graphics: " + error);
        g.result = grNotDetected;
        driver = -2;
        return;
    }
    b.virtualClock = b.presenter->virtualClock();
    b.screenshotSaved = false;
    b.screenshotKept = false;
    b.keptScreen.reset();
    b.pictureShown = false;
    setGraphicsOpen(g, true);
    g.result = grOk;
    DrawingState& drawing = g;
    drawing = DrawingState{};
    drawing.viewRight = b.options.width - 1;
    drawing.viewBottom = b.options.height - 1;
    driver = 9;  // VGA
    mode = 2;    // its 16-colour high-resolution mode
}

// A picture that failed is not tried again unchanged, so its line is said once.
std::string writeRequestedScreenshot() {
    BackendState& b = backendState();
    const GraphicsState& g = graphicsState();
    if (!g.open || b.screenshotOutput < 0 || b.outputFailed) return "";
    if (b.screenshotKept) {
        if (!b.keptScreen) return "";
        std::string error = writePng(*b.keptScreen, b.screenshotOutput);
        b.keptScreen.reset();
        if (!error.empty()) b.outputFailed = true;
        return error;
    }
    if (b.screenshotSaved && b.savedVersion == g.screen.version) return "";
    std::string error = writePng(g.screen, b.screenshotOutput);
    b.screenshotSaved = error.empty();
    b.savedVersion = g.screen.version;
    if (!error.empty()) b.outputFailed = true;
    return error;
}

// A screenshot that cannot be written ends the run now, not after the final key.
void writeScreenshot() {
    requireGraphics();
    if (const std::string error = writeRequestedScreenshot(); !error.empty()) haltOnOutputError(error);
}

void screenshotKeepsScreen() {
    BackendState& b = backendState();
    const GraphicsState& g = graphicsState();
    if (!g.open || b.screenshotOutput < 0 || b.screenshotKept) return;
    b.screenshotKept = true;
    if (!b.screenshotSaved || b.savedVersion != g.screen.version)
        b.keptScreen = std::make_unique<Framebuffer>(g.screen);
}

void screenshotFollowsScreen() {
    BackendState& b = backendState();
    b.screenshotKept = false;
    b.keptScreen.reset();
}

bool outputFailed() { return backendState().outputFailed; }

std::string finishRequestedRecording() {
    GraphicsState& g = graphicsState();
    if (!g.open || !recordingActive()) return "";
    const std::uint64_t now = clockUs();
    frameRecordOnly(programComposer(), g.screen, now);
    std::string error = recordingFinish(now);
    if (!error.empty()) backendState().outputFailed = true;
    return error;
}

void shutDownGraphics() {
    BackendState& b = backendState();
    b.virtualClock = nullptr;
    b.presenter.reset();
    setGraphicsOpen(graphicsState(), false);
}

// A screenshot that cannot be written is said here; whether the run then fails is the
// program's decision (outputFailed).
void closegraph() {
    requireGraphics();
    if (const std::string error = writeRequestedScreenshot(); !error.empty()) reportLine(error);
    if (const std::string error = finishRequestedRecording(); !error.empty()) reportLine(error);
    shutDownGraphics();
}
