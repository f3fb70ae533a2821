// window.cpp - the SDL2 window back end: a real window, real time, keyboard events.
//
// With its window_*.cpp, the only code that includes SDL. They are built as the module
// festo-window.so, which initgraph loads when a window is to open (headless runs never map
// SDL); its entry (festoDisplayBackend, at the end) gets the table of the program's calls it
// makes (DisplayModuleCalls, presenter.h) and answers with the opener. The frame step
// (frame_step.h) paces, composes, titles and records the pictures; this file draws them.
//
//   - Shows the composed canvas (composer.h: the screen, the waiting points over it, the status
//     strip below or beside it; with --plain the screen alone) full screen on the desktop,
//     scaled to fit with square pixels and black bars; windowed, at the largest whole-number
//     scale whose window, frame included, fits the display's usable area. F11 or Alt+Enter
//     switches between the two (and still gives the program its codes). Nearest-neighbour
//     scaling up, so pixels stay sharp blocks; scaling down, a pixel of the window shows the
//     most visible colour of the canvas pixels it stands for, so no one-pixel line drops out.
//   - Draws into the window's own surface, no SDL_Renderer: a paced step changes a pixel or a
//     span, and a renderer would copy and present the whole window for it (software OpenGL
//     takes most of a core at 15 ms a step). A picture scales only the canvas's changed boxes
//     (a race's panels apart) into the surface and pushes just those rectangles to the display:
//     on X11 a small change as a plain PutImage of our own, with no round trip, a large one
//     through SDL (MIT-SHM when it can). Canvas pixel x covers surface columns
//     [left + x*W/w, left + (x+1)*W/w), W the picture's width, so a fractional full-screen
//     scale leaves no gaps and no overlaps; rows likewise. An exposed, resized or restored window is drawn whole again, bars included.
//   - At most one picture a display frame (frames counted from the window's opening): present()
//     composes and draws only when the frame has had no picture yet; otherwise the picture
//     waits, never more than a frame past its present. A wait that ends within that frame
//     leaves it to the present that follows (with that step's change in it), so paced steps
//     shorter than a frame (15 ms against 16.7) cost no wake of their own for the picture;
//     a longer wait shows it as the next frame begins. However fast the steps come (waits of
//     0), the window costs a picture a frame.
//   - The title is the one the program hands the viewer ("Festô program - fillByQueue: running").
//   - Waits sleep against absolute steady_clock deadlines (relative sleeps drift), at most
//     20 ms at a time so a signal is noticed; on X11 in one ppoll on the display's connection
//     to the deadline or the next picture, elsewhere in SDL_WaitEventTimeout and a precise
//     sleep for the last millisecond. A paced step wakes once. Nothing spins. A wait counts from the present just before it, and
//     back-to-back waits keep one schedule, so the time spent showing steps does not add up.
//   - Characters come from SDL_TEXTINPUT (UTF-8, turned into code page 437; characters that
//     code page lacks are dropped). Named keys come from SDL_KEYDOWN: Enter, Esc, Backspace,
//     Tab and Ctrl+letter give one code, cursor and function keys give 0 then a second code.
//     A held key's auto-repeat is not a new press: SDL marks the repeated SDL_KEYDOWN, and the
//     SDL_TEXTINPUT that follows a marked one is dropped with it. Keys go into the type-ahead
//     (KeyBuffer), which drops what comes while it holds 16 keys.
//   - The mouse: button and motion events become pointer events (pointer.h) at the screen
//     pixel under the pointer, found through the same scaling that draws the canvas; over the
//     bars or the status strip, a point just off the screen. Full screen hides the cursor
//     except while the program asks for it (viewShowCursor: the scene editor).
//   - Break requests: Ctrl+Break or Ctrl+Pause, Ctrl+C, closing the window, and the signals
//     that startProgram catches (SIGINT, SIGTERM, SIGHUP; process.h). SDL's own signal
//     handlers are off: SDL installs them only over the default action, so a job whose shell
//     ignores SIGINT would lose the signal.
//   - Opening fails with a reason when no real display answers: SDL then falls back to its
//     offscreen driver without complaint. Drivers that show no window to a person (offscreen,
//     dummy, evdev) are refused even when SDL_VIDEODRIVER names them: such a run could be
//     neither watched nor ended with a key.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "composer.h"
#include "frame_step.h"
#include "graphics_state.h"
#include "key_codes.h"
#include "keyboard.h"
#include "pointer.h"
#include "presenter.h"
#include "process.h"
#include "program_end.h"
#include "scaling.h"
#include "viewer.h"

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The program's calls, handed to the module's entry as it loads (presenter.h).
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, by the entry
const DisplayModuleCalls* program = nullptr;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longest single block in SDL_WaitEventTimeout, so a signal's flag is seen soon enough.
constexpr milliseconds longestBlock{20};
// Longest gap between one wait's deadline and the next wait that still continues its schedule.
constexpr std::chrono::microseconds scheduleSlack{5000};
// Longest time between two of SDL's whole pumps on X11: what it does there besides reading the
// connection (a focus change it holds back for a moment, the screensaver's reset) waits no longer.
constexpr milliseconds wholePumpEvery{50};

// The window's keys by their names in the one table of PC key codes (key_codes.h).
struct NamedSdlKey {
    SDL_Keycode key;
    std::string_view name;
};
// Keys without a character, and keys with a control character, which SDL never sends as text.
constexpr NamedSdlKey namedKeys[] = {
    {SDLK_UP, "up"},        {SDLK_DOWN, "down"},
    {SDLK_LEFT, "left"},    {SDLK_RIGHT, "right"},
    {SDLK_HOME, "home"},    {SDLK_END, "end"},
    {SDLK_PAGEUP, "pgup"},  {SDLK_PAGEDOWN, "pgdn"},
    {SDLK_INSERT, "ins"},   {SDLK_DELETE, "del"},
    {SDLK_F1, "f1"},        {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},        {SDLK_F4, "f4"},
    {SDLK_F5, "f5"},        {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},        {SDLK_F8, "f8"},
    {SDLK_F9, "f9"},        {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},      {SDLK_F12, "f12"},
    {SDLK_RETURN, "enter"}, {SDLK_KP_ENTER, "enter"},
    {SDLK_ESCAPE, "esc"},   {SDLK_BACKSPACE, "backspace"},
    {SDLK_TAB, "tab"},
};
// The keypad acts as the cursor block when it types no digit (Num Lock off).
constexpr NamedSdlKey keypadKeys[] = {
    {SDLK_KP_8, "up"},  {SDLK_KP_2, "down"}, {SDLK_KP_4, "left"}, {SDLK_KP_6, "right"}, {SDLK_KP_7, "home"},
    {SDLK_KP_1, "end"}, {SDLK_KP_9, "pgup"}, {SDLK_KP_3, "pgdn"}, {SDLK_KP_0, "ins"},   {SDLK_KP_PERIOD, "del"},
};

template <std::size_t n>
const PcKey* pcKeyOf(const NamedSdlKey (&table)[n], SDL_Keycode key) {
    for (const NamedSdlKey& entry : table)
        if (entry.key == key) return findPcKey(entry.name);
    return nullptr;
}

bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The display the user meant, for error lines: X11's, else Wayland's; "" when neither is set.
std::string displayName() {
    if (envSet("DISPLAY")) return std::getenv("DISPLAY");
    if (envSet("WAYLAND_DISPLAY")) return std::getenv("WAYLAND_DISPLAY");
    return "";
}

// "<what> the display :0: <SDL's reason>", or "... (no DISPLAY set)" when there is none.
std::string displayFailure(const std::string& what) {
    const std::string name = displayName();
    if (name.empty()) return what + " the display (no DISPLAY set)";
    std::string line = what + " the display " + name;
    if (const char* reason = SDL_GetError(); *reason) line += std::string(": ") + reason;
    return line;
}

// A colour as the surface stores it: SDL keeps a pixel of n bytes as the low n bytes of the
// mapped value, in memory order on little-endian machines and the last n bytes on big-endian.
using PixelBytes = std::array<Uint8, 4>;
PixelBytes pixelBytes(const SDL_PixelFormat* format, Rgb colour) {
    const Uint32 value = SDL_MapRGB(format, colour.r, colour.g, colour.b);
    std::array<Uint8, 4> memory{};
    std::memcpy(memory.data(), &value, sizeof value);
    PixelBytes bytes{};
    const int n = format->BytesPerPixel;
    const int skip = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 4 - n : 0;
    std::copy_n(memory.begin() + skip, n, bytes.begin());
    return bytes;
}

// Writes `count` palette indices as surface pixels `bytes` wide (a constant, so each is one store).
template <int bytes>
void writePixels(Uint8* out, const std::uint8_t* in, int count, const std::array<PixelBytes, 16>& colours) {
    for (int i = 0; i < count; ++i, out += bytes) std::memcpy(out, colours[in[i] & 15].data(), bytes);
}

// SDL's set-up leaves memory that its libraries never free (D-Bus, the X11 libraries it loads
// and unloads itself): the leak checker of a sanitizer build looks away meanwhile.
void checkLeaks(bool check) {
#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
    if (check) __lsan_enable();
    else __lsan_disable();
#else
    (void)check;
#endif
}

// Whether a window manager runs on the X display: an EWMH manager names its check window on
// the root window. Without one no frame ever comes, so none is waited for.
bool windowManagerRunning(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return named;
}

class SdlPresenter : public Presenter, FrameShow {
public:
    explicit SdlPresenter(KeyBuffer& keyBuffer) : keys(keyBuffer) {}
    ~SdlPresenter() override;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    std::string open(const ScreenOptions& options);  // "" or the reason it failed

    void present(Framebuffer& screen) override;
    void wait(std::uint64_t us) override;
    void poll() override;
    void waitForKey() override;
    void waitForInput() override;
    void waitForInputs(bool pointerToo);
    std::uint64_t now() override;

private:
    std::string startVideo();
    CanvasLayout chooseCanvas(const ScreenOptions& options);
    std::string createWindow();
    struct Room {
        int x, y;  // where the room begins, frame excluded
        PixelSize size;
    };
    Room windowRoom();
    void learnFrame();
    void findX11();
    void placeWindow();
    void toggleFullScreen();
    bool attachSurface();
    void wrapSurface();
    void unwrapSurface();
    bool pushRects(const SDL_Rect* rects, int count);
    void flushPuts();
    void measureFrameRate();

    void watchX11();
    void pollEvents();
    void lookWithoutAsking();

public:
    Window xWindowId() const { return xWindow; }

private:
    void block(milliseconds timeout);
    bool sleepUntil(Clock::time_point until);
    Clock::time_point pictureAt(Clock::time_point until) const;
    void handle(const SDL_Event& event);
    void handleWindowEvent(const SDL_WindowEvent& event);
    void handleX11Event(const SDL_SysWMmsg& message) const;
    void handleKeyDown(const SDL_KeyboardEvent& event);
    void handleText(const char* utf8);
    void handlePointer(PointerAction action, int button, int x, int y);
    void showCursorWhenEditing();
    void pushKey(const PcKey& key);
    void settleKeypad(bool typedText);
    bool nothingToPump(Clock::time_point at) const;

    std::uint64_t sinceOpen(Clock::time_point at) const {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::max(at - openedAt, Clock::duration{})).count());
    }
    void showPicture(Clock::time_point at) { program->framePicture(frames, sinceOpen(at), now()); }
    void showCanvas(const CanvasChange& change) override;
    void showTitle(const std::string& text) override { SDL_SetWindowTitle(window, text.c_str()); }
    SDL_Rect draw(const PixelBox& box);
    template <int bytes>
    void drawRows(const PixelRect& rect);
    void redraw();

    KeyBuffer& keys;
    Composer& composer = program->programComposer();
    FrameStep frames{composer, *this};  // paces, composes, titles and records the pictures
    int width = 0, height = 0;          // the screen
    int canvasW = 0, canvasH = 0;       // what the window shows: the screen and the strip
    bool plain = false;
    bool fullScreen = true;
    SDL_Window* window = nullptr;
    // The window's surface as last fetched; SDL replaces it when the window changes size.
    SDL_Surface* surface = nullptr;
    void* surfacePixels = nullptr;
    int surfaceW = 0, surfaceH = 0;
    Uint32 surfaceFormat = SDL_PIXELFORMAT_UNKNOWN;
    AxisScale columns, rows;               // the canvas on the current surface
    std::vector<std::uint8_t> scaled;      // a box of the canvas as the surface shows it
    std::array<PixelBytes, 16> colours{};  // the palette in the surface's format
    bool videoStarted = false;
    Clock::time_point openedAt = Clock::now();
    bool redrawPending = false;            // the window needs drawing whole again
    const PcKey* keypadPending = nullptr;  // a keypad key's cursor key, unless text follows it
    bool repeatedKey = false;              // the last key event was an auto-repeat: its text is dropped too
    Clock::time_point presentStartedAt;
    Clock::time_point lastDeadline;  // where the last wait ended
    bool justPresented = false;      // nothing but present() since the last wait or poll
    Clock::duration frameTime = std::chrono::microseconds(16667);
    Clock::time_point lastPump;       // when poll() last asked SDL for events
    Clock::time_point lastWholePump;  // when SDL last pumped the display's events itself
    bool cursorShown = true;
    Window xWindow = 0;           // the X11 window, 0 on other video drivers
    Display* xDisplay = nullptr;  // its display
    // On X11: a plain XImage header over the surface's own pixels (the data stays SDL's), and
    // a GC, for pushing small changes without SDL's round trip (pushRects).
    XImage* xImage = nullptr;
    GC xGc = nullptr;
    bool putsUnflushed = false;  // pushRects' requests may still be in Xlib's buffer
    struct Frame {
        int top = 0, left = 0, bottom = 0, right = 0;
    } frame;  // what the window manager puts around the window
    bool frameKnown = false;
};

// The display going away in the middle of a run: the X server ended, or another client closed
// the program's connection (xkill) or destroyed its window. Xlib's own handlers print several
// lines and exit at once, leaving the run's outputs unwritten. Here the run ends as a display
// that cannot be opened does (exit 1: the display failed; the person did not ask to stop,
// which a break, 255, would say), with one line saying why and the classic BGI line, and its
// outputs written as at a break. The lost connection cannot be used again: the presenter is
// then left as it is, never closed.
struct XLoss {
    SdlPresenter* presenter = nullptr;  // the open presenter on X11, which the handlers mark
    bool displayLost = false;
    std::string windowLostReason;  // a window destroyed by another client, said at the next poll
    XErrorHandler earlierErrorHandler = nullptr;
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): Xlib's handlers take no argument of ours
XLoss xLoss;

[[noreturn]] void endForLostDisplay(const std::string& why) {
    static bool ending = false;
    // Something that talks to the display while the outputs are finished: nothing more.
    if (ending) _exit(exitNoGraphics);
    ending = true;
    xLoss.displayLost = true;
    program->reportLine(why);
    program->reportGraphicsNotOpen();
    program->haltProgram(exitNoGraphics);
    __builtin_unreachable();
}

// Xlib calls it when the connection breaks; returning would let Xlib exit the process.
int onXConnectionLost(Display*) { endForLostDisplay("lost the display " + displayName() + ": the connection broke"); }

// Requests on the program's window after another client destroyed it fail; any other error is
// what it was before (SDL's handler, or Xlib's, which ends the program).
int onXError(Display* display, XErrorEvent* error) {
    const bool ownWindow = xLoss.presenter && error->resourceid == xLoss.presenter->xWindowId();
    if (ownWindow && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        xLoss.windowLostReason = "lost the window on the display " + displayName() + ": another client destroyed it";
        return 0;
    }
    return xLoss.earlierErrorHandler ? xLoss.earlierErrorHandler(display, error) : 0;
}

SdlPresenter::~SdlPresenter() {
    program->composerClose(composer);
    if (xLoss.presenter == this) xLoss.presenter = nullptr;
    if (xLoss.displayLost) return;  // SDL would talk to the broken connection
    unwrapSurface();
    if (xGc) XFreeGC(xDisplay, xGc);
    if (window) SDL_DestroyWindow(window);  // frees its surface too
    if (videoStarted) SDL_Quit();
}

std::string SdlPresenter::open(const ScreenOptions& options) {
    width = options.width;
    height = options.height;
    plain = options.plain;
    fullScreen = !options.windowed;
    if (std::string error = startVideo(); !error.empty()) return error;
    // The window comes first at the screen's size: a window's room is known only once the
    // window manager has framed it, and the canvas is laid out for that room.
    canvasW = width;
    canvasH = height;
    if (std::string error = createWindow(); !error.empty()) return error;
    const CanvasLayout layout = chooseCanvas(options);
    canvasW = layout.width;
    canvasH = layout.height;
    program->composerOpen(composer, width, height, layout);
    if (!attachSurface()) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        return displayFailure("cannot show a " + size + " screen in a window on");
    }
    showCursorWhenEditing();  // hidden full screen
    if (!fullScreen) placeWindow();
    measureFrameRate();
    frames.pace(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(frameTime).count()),
                !plain);
    SDL_StartTextInput();
    SDL_RaiseWindow(window);
    watchX11();
    redraw();  // black until the first present
    openedAt = Clock::now();
    return "";
}

// Full screen: the desktop, glyphs 16 pixels high. A window: the room its frame leaves in the
// usable area, at a whole scale.
CanvasLayout SdlPresenter::chooseCanvas(const ScreenOptions& options) {
    if (options.plain) return program->plainLayout(width, height);
    if (options.windowed) return program->chooseLayout(width, height, windowRoom().size, true, 8);
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = 1920, desktop.h = 1080;
    return program->chooseLayout(width, height, {desktop.w, desktop.h}, false, 16);
}

std::string SdlPresenter::startVideo() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool driverChosen = envSet("SDL_VIDEODRIVER");
    if (!driverChosen && displayName().empty()) return displayFailure("cannot open");
    // With only an X display named, ask for X11 alone: SDL's fallbacks would hide X11's reason
    // for failing behind a windowless driver (and Wayland's complaints on stderr).
    if (!driverChosen && !envSet("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return displayFailure("cannot open");
    videoStarted = true;
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // Drivers that draw into memory only would make a run nobody can see, that no key can end.
    const bool windowless = driver == "offscreen" || driver == "dummy" || driver == "evdev";
    if (windowless && !driverChosen) {
        SDL_ClearError();  // whatever SDL says here is about its fallback, not the display
        return displayFailure("cannot open");
    }
    if (windowless) return "the video driver \"" + driver + "\" shows no window";
    // Left alone, SDL backs an X11 window surface with an OpenGL texture whenever OpenGL
    // claims acceleration, and then shows every update as a whole-window copy (software
    // OpenGL under Xvfb). X11's own surface pushes just the changed rectangles. Other drivers
    // (Wayland) may have nothing but the texture, so they keep SDL's choice.
    if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return "";
}

// The window is made hidden and shown once its mode is set. Full screen is a window manager's
// to grant: without one (bare X) nobody answers SDL's request, which then waits 100 ms for the
// answer, and the window keeps its size anyway. There the window is made the desktop's size,
// which is all that full screen would be.
std::string SdlPresenter::createWindow() {
    const int display = 0;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    PixelSize size{canvasW, canvasH};
    if (SDL_DisplayMode desktop; fullScreen && SDL_GetDesktopDisplayMode(display, &desktop) == 0)
        size = {desktop.w, desktop.h};
    if (!fullScreen) {
        flags |= SDL_WINDOW_RESIZABLE;
        SDL_Rect usable{0, 0, canvasW, canvasH};
        SDL_GetDisplayUsableBounds(display, &usable);
        size = windowedSize(canvasW, canvasH, {usable.w, usable.h});
    }
    // The program's title as it stands (plain: for good).
    window = SDL_CreateWindow(program->frameOpeningTitle(frames).c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display), size.w, size.h, flags);
    if (!window) return displayFailure("cannot open a window on");
    findX11();
    const bool bareX = xDisplay && !windowManagerRunning(xDisplay);
    if (fullScreen && !bareX) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window);
    return "";
}

// The window's frame, once: a manager frames a new window within milliseconds (the frame's
// size arrives as a property change, which SDL_PumpEvents takes in); one that gives no frame
// is waited for 100 ms at most. On X11 without a manager nothing is waited for; other drivers
// cannot say whether one runs, so they wait as under one.
void SdlPresenter::learnFrame() {
    if (frameKnown) return;
    frameKnown = true;
    if (xDisplay && !windowManagerRunning(xDisplay)) return;
    const Clock::time_point giveUp = Clock::now() + milliseconds(100);
    for (;;) {
        SDL_PumpEvents();  // queues events, loses none
        if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) break;
        if (frame.top + frame.left + frame.bottom + frame.right > 0 || Clock::now() >= giveUp) break;
        SDL_Delay(1);
    }
}

// Where a window may go: the display's usable area less the window's frame.
SdlPresenter::Room SdlPresenter::windowRoom() {
    learnFrame();
    SDL_Rect usable{0, 0, width, height};
    SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &usable);
    return {usable.x + frame.left,
            usable.y + frame.top,
            {usable.w - frame.left - frame.right, usable.h - frame.top - frame.bottom}};
}

// Sizes the window to the largest whole scale of the canvas that fits its room, and centres it
// there. Done once the surface exists: a texture-backed one may recreate the window.
void SdlPresenter::placeWindow() {
    const Room room = windowRoom();
    const PixelSize size = windowedSize(canvasW, canvasH, room.size);
    SDL_SetWindowSize(window, size.w, size.h);
    SDL_SetWindowPosition(window, room.x + (room.size.w - size.w) / 2, room.y + (room.size.h - size.h) / 2);
}

// F11 or Alt+Enter: full screen on the desktop, or back to a window of the largest whole scale.
void SdlPresenter::toggleFullScreen() {
    fullScreen = !fullScreen;
    if (fullScreen) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowResizable(window, SDL_TRUE);
        placeWindow();
    }
    showCursorWhenEditing();
    redrawPending = true;
}

// On X11: the handlers of a lost display (above), and the window's own X events, so that its
// destruction by another client shows even while nothing is drawn (a pause).
void SdlPresenter::watchX11() {
    if (!xDisplay) return;
    xLoss.presenter = this;
    xLoss.windowLostReason.clear();
    XSetIOErrorHandler(onXConnectionLost);
    if (const XErrorHandler earlier = XSetErrorHandler(onXError); earlier != onXError)
        xLoss.earlierErrorHandler = earlier;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// The X11 display and window behind the SDL window; none on other drivers.
void SdlPresenter::findX11() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    xDisplay = info.info.x11.display;
    xWindow = info.info.x11.window;
}

// One picture a display frame; 60 a second when the display does not say its rate.
void SdlPresenter::measureFrameRate() {
    SDL_DisplayMode mode{};
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window)), &mode) == 0 &&
        mode.refresh_rate >= 24 && mode.refresh_rate <= 500)
        hz = mode.refresh_rate;
    frameTime = std::chrono::microseconds(1000000 / hz);
}

// Fetches the window's surface (SDL replaces it after a resize) and, when it is a new one,
// fits the picture to it and asks for a whole redraw. False when the window has none.
bool SdlPresenter::attachSurface() {
    SDL_Surface* current = SDL_GetWindowSurface(window);
    if (!current || current->w < 1 || current->h < 1) return false;
    if (current == surface && current->pixels == surfacePixels && current->w == surfaceW && current->h == surfaceH &&
        current->format->format == surfaceFormat)
        return true;
    surface = current;
    surfacePixels = current->pixels;
    surfaceW = current->w;
    surfaceH = current->h;
    surfaceFormat = current->format->format;
    const PixelRect picture = pictureRect(canvasW, canvasH, surfaceW, surfaceH);
    columns = axisScale(canvasW, picture.x, picture.w);
    rows = axisScale(canvasH, picture.y, picture.h);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = pixelBytes(current->format, program->defaultPalette()[i]);
    wrapSurface();
    redrawPending = true;
    return true;
}

// On X11, an XImage header over the new surface's pixels, laid out as SDL's own image of it:
// the window's visual and depth, the surface's pitch. None when the layouts would differ.
void SdlPresenter::wrapSurface() {
    unwrapSurface();
    XWindowAttributes attributes{};
    if (!xDisplay || !XGetWindowAttributes(xDisplay, xWindow, &attributes)) return;
    if (!xGc) xGc = XCreateGC(xDisplay, xWindow, 0, nullptr);
    xImage = XCreateImage(xDisplay, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                          static_cast<char*>(surface->pixels), static_cast<unsigned>(surfaceW),
                          static_cast<unsigned>(surfaceH), 32, surface->pitch);
    if (xImage && xImage->bits_per_pixel != surface->format->BitsPerPixel) unwrapSurface();
}

void SdlPresenter::unwrapSurface() {
    if (!xImage) return;
    xImage->data = nullptr;  // the pixels are the surface's
    XDestroyImage(xImage);
    xImage = nullptr;
}

// Pushes small changes to X11 as PutImage requests from the surface's memory, with no round
// trip; they are sent with the next flush. SDL's update waits for the server after every push
// (XSync): at a paced step's picture a frame, a wake more each time. False for large changes,
// which SDL's update pushes through shared memory (MIT-SHM) rather than the socket.
bool SdlPresenter::pushRects(const SDL_Rect* rects, int count) {
    constexpr long mostPixels = 64L * 1024;
    if (!xImage || !xGc) return false;
    long pixels = 0;
    for (int i = 0; i < count; ++i) pixels += long(rects[i].w) * rects[i].h;
    if (pixels > mostPixels) return false;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        XPutImage(xDisplay, xWindow, xGc, xImage, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                  static_cast<unsigned>(r.h));
    }
    putsUnflushed = true;
    return true;
}

// Sends the pushes that Xlib holds. A wait that sleeps flushes as it begins (sleepUntil); this
// is for the paths that return without sleeping.
void SdlPresenter::flushPuts() {
    if (!putsUnflushed) return;
    putsUnflushed = false;
    XFlush(xDisplay);
}

// Shows the screen now if this display frame has had no picture yet; otherwise the next
// present, or a wait or poll once the picture may wait no longer, shows it.
void SdlPresenter::present(Framebuffer& screen) {
    presentStartedAt = Clock::now();
    assert(screen.width == width && screen.height == height && "the screen is not the window's size");
    justPresented = true;
    const std::uint64_t at = sinceOpen(presentStartedAt);
    program->framePresent(frames, screen, at);
    if (program->frameDue(frames, at)) showPicture(presentStartedAt);
}

// Draws what the frame step composed (all of it after an expose or a resize).
void SdlPresenter::showCanvas(const CanvasChange& change) {
    if (!attachSurface()) return;  // no surface (a minimised window): drawn whole once back
    if (redrawPending) {
        redraw();
        return;
    }
    std::array<SDL_Rect, boxSetMost + 2> rects{};
    int count = 0;
    const auto add = [&](const PixelBox& box) {
        if (box.empty()) return;
        const SDL_Rect rect = draw(box);
        if (rect.w > 0 && rect.h > 0) rects[static_cast<std::size_t>(count++)] = rect;
    };
    for (const PixelBox& box : change.screenParts) add(box);  // a race's panels apart
    add(change.strip);
    add(change.code);
    // Fails when SDL has just dropped the surface for a new size: redraw on that event.
    if (count > 0 && !pushRects(rects.data(), count) && SDL_UpdateWindowSurfaceRects(window, rects.data(), count) != 0)
        redrawPending = true;
}

// Scales the canvas box into the surface; returns the surface rectangle it covers.
SDL_Rect SdlPresenter::draw(const PixelBox& box) {
    const PixelRect rect = scalePixels(composer.canvas.pixels.data(), static_cast<int>(composer.canvas.pitch), columns,
                                       rows, box.x1, box.y1, box.x2, box.y2, scaled);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return {0, 0, 0, 0};
    switch (surface->format->BytesPerPixel) {
        case 1: drawRows<1>(rect); break;
        case 2: drawRows<2>(rect); break;
        case 3: drawRows<3>(rect); break;
        default: drawRows<4>(rect); break;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return {rect.x, rect.y, rect.w, rect.h};
}

template <int bytes>
void SdlPresenter::drawRows(const PixelRect& rect) {
    auto* base = static_cast<Uint8*>(surface->pixels);
    const std::size_t pitch = static_cast<std::size_t>(surface->pitch);
    for (int y = 0; y < rect.h; ++y)
        writePixels<bytes>(
            base + static_cast<std::size_t>(rect.y + y) * pitch + static_cast<std::size_t>(rect.x) * bytes,
            &scaled[static_cast<std::size_t>(y) * rect.w], rect.w, colours);
}

// The whole window: black, then the whole canvas as last composed (black before the first).
void SdlPresenter::redraw() {
    if (!attachSurface()) return;
    redrawPending = false;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (canvasW > 0 && !composer.canvas.pixels.empty()) draw({0, 0, canvasW - 1, canvasH - 1});
    if (SDL_UpdateWindowSurface(window) != 0) redrawPending = true;
}

// Asks SDL for events at most once a millisecond: a fill that polls at every step (waits of 0)
// would otherwise spend its time in the X connection.
void SdlPresenter::poll() {
    justPresented = false;
    const Clock::time_point at = Clock::now();
    if (at - lastPump >= milliseconds(1)) pollEvents();
    if (at >= pictureAt(at)) showPicture(at);
    flushPuts();
}

void SdlPresenter::pollEvents() {
    program->frameBeforeWait();  // every real wait starts here: a trace's reader gets its rows first
    lastPump = Clock::now();
    SDL_Event event;
    if (nothingToPump(lastPump)) {
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(event);
    } else {
        lastWholePump = lastPump;
        while (SDL_PollEvent(&event)) handle(event);
    }
    if (!xLoss.windowLostReason.empty()) endForLostDisplay(xLoss.windowLostReason);
    settleKeypad(false);  // a keypad key's text comes in the same batch as its key event
    if (program->breakSignalled()) keys.breakRequested = true;
    showCursorWhenEditing();
    if (redrawPending) redraw();
}

// On X11, whether SDL's pump would only find that nothing came: Xlib holds no event read
// already and nothing waits on the connection, and SDL pumped itself a moment ago. The pump
// reads the connection three or four times to find that out (at every step of a paced fill);
// one poll does it here. A key, an expose or a broken connection makes it readable.
bool SdlPresenter::nothingToPump(Clock::time_point at) const {
    if (!xDisplay || at - lastWholePump >= wholePumpEvery || XEventsQueued(xDisplay, QueuedAlready) > 0) return false;
    pollfd connection{ConnectionNumber(xDisplay), POLLIN, 0};
    return ::poll(&connection, 1, 0) == 0;
}

// What pollEvents does besides asking SDL: the streams flushed, a break signal noted.
void SdlPresenter::lookWithoutAsking() {
    program->frameBeforeWait();
    if (program->breakSignalled()) keys.breakRequested = true;
}

// A window always shows the cursor; full screen only while the scene editor runs.
void SdlPresenter::showCursorWhenEditing() {
    const bool wanted = !fullScreen || program->viewCursorShown();
    if (wanted == cursorShown) return;
    SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
    cursorShown = wanted;
}

// Sleeps until an event arrives or the timeout passes, and handles that one event.
void SdlPresenter::block(milliseconds timeout) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, int(std::max(timeout, milliseconds(1)).count()))) handle(event);
}

// Sleeps until `until`, or until the display sends something, or a signal comes. True when
// events may wait for pollEvents. On X11 one ppoll on the connection, to the microsecond: SDL's
// own wait counts whole milliseconds, so it would wake early and sleep again for the rest, and
// asks the display at every wake. Elsewhere SDL's wait, a millisecond early, then a precise
// sleep.
bool SdlPresenter::sleepUntil(Clock::time_point until) {
    if (xDisplay) {
        putsUnflushed = false;
        XFlush(xDisplay);
        if (XEventsQueued(xDisplay, QueuedAlready) > 0) return true;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                               static_cast<long>(left.count() % 1000000000)};
        pollfd connection{ConnectionNumber(xDisplay), POLLIN, 0};
        return ppoll(&connection, 1, &timeout, nullptr) != 0;  // an event, or a signal's flag to see
    }
    const auto blockFor = std::chrono::duration_cast<milliseconds>(until - Clock::now()) - milliseconds(1);
    if (blockFor >= milliseconds(1)) block(blockFor);
    else std::this_thread::sleep_until(until);
    return true;
}

// When a wait or poll that ends at `until` is to show the picture that waits (the frame step's
// rule); max when not in it.
Clock::time_point SdlPresenter::pictureAt(Clock::time_point until) const {
    const std::uint64_t at = program->framePictureAt(frames, sinceOpen(until));
    return at == UINT64_MAX ? Clock::time_point::max() : openedAt + std::chrono::microseconds(at);
}

// A wait right after a present counts from the start of that present: showing the screen
// (a whole redraw of a large window takes a millisecond or more) is part of the wait, not
// added to it. A wait that starts within a moment of the previous one's deadline continues
// that schedule, so the steps of a fill do not add up the little work between their waits.
// A wait that is over before it begins (a wait of 0) only polls.
void SdlPresenter::wait(std::uint64_t us) {
    const Clock::time_point at = Clock::now();
    Clock::time_point start = justPresented ? presentStartedAt : at;
    if (start >= lastDeadline && start - lastDeadline <= scheduleSlack) start = lastDeadline;
    const Clock::time_point deadline = start + std::chrono::microseconds(us);
    lastDeadline = deadline;
    if (deadline <= at) {
        poll();
        return;
    }
    justPresented = false;
    // The display is asked at the start (unless it was a moment ago), after a wake that it or a
    // signal caused, and at the end; a wake for a picture or the longest block only looks.
    bool ask = at - lastPump >= milliseconds(1);
    for (;;) {
        if (ask) pollEvents();
        else lookWithoutAsking();
        const Clock::time_point now = Clock::now();
        if (now >= pictureAt(deadline)) showPicture(now);
        if (now >= deadline) {
            if (!ask) pollEvents();
            flushPuts();
            return;
        }
        ask = sleepUntil(std::min({deadline, now + longestBlock, pictureAt(deadline)}));
    }
}

// The screen as it is now is shown before the wait for a key begins.
void SdlPresenter::waitForKey() { waitForInputs(false); }

// As waitForKey, and a pointer event ends the wait too.
void SdlPresenter::waitForInput() { waitForInputs(true); }

// The display is asked after a wake that it or a signal caused; a wake for a picture or the
// longest block only looks.
void SdlPresenter::waitForInputs(bool pointerToo) {
    justPresented = false;
    if (program->framePending(frames)) showPicture(Clock::now());
    bool ask = true;
    for (;;) {
        if (ask) pollEvents();
        else lookWithoutAsking();
        if (keys.waiting() || (pointerToo && !keys.pointer.empty())) return;
        const Clock::time_point now = Clock::now();
        const Clock::time_point until = now + longestBlock;
        if (now >= pictureAt(until)) showPicture(now);
        ask = sleepUntil(std::min(until, pictureAt(until)));
    }
}

std::uint64_t SdlPresenter::now() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - openedAt).count());
}

void SdlPresenter::handle(const SDL_Event& event) {
    settleKeypad(event.type == SDL_TEXTINPUT);
    switch (event.type) {
        case SDL_QUIT: keys.breakRequested = true; break;
        case SDL_SYSWMEVENT: handleX11Event(*event.syswm.msg); break;
        case SDL_WINDOWEVENT: handleWindowEvent(event.window); break;
        case SDL_KEYDOWN: handleKeyDown(event.key); break;
        case SDL_TEXTINPUT: handleText(event.text.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            handlePointer(event.type == SDL_MOUSEBUTTONDOWN ? PointerAction::press : PointerAction::release,
                          event.button.button, event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION: handlePointer(PointerAction::move, 0, event.motion.x, event.motion.y); break;
        // SDL's texture behind a surface on drivers without their own (see startVideo).
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: redrawPending = true; break;
        default: break;
    }
}

void SdlPresenter::handleX11Event(const SDL_SysWMmsg& message) const {
    if (message.subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message.msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == xWindow && xWindow != 0)
        xLoss.windowLostReason = "lost the window on the display " + displayName() + ": another client destroyed it";
}

void SdlPresenter::handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: keys.breakRequested = true; break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: redrawPending = true; break;
        default: break;
    }
}

void SdlPresenter::handleKeyDown(const SDL_KeyboardEvent& event) {
    const SDL_Keycode key = event.keysym.sym;
    const bool ctrl = event.keysym.mod & KMOD_CTRL, alt = event.keysym.mod & KMOD_ALT;
    // A held key repeats: neither the repeat nor the text that comes with it is a new press.
    repeatedKey = event.repeat != 0;
    if (repeatedKey) return;
    if (ctrl && (key == SDLK_PAUSE || key == SDLK_c)) {
        keys.breakRequested = true;
        return;
    }
    if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) toggleFullScreen();
    // With Ctrl held SDL sends no text, so the control codes 1..26 are made here.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        program->keyBufferPush(keys, static_cast<std::uint8_t>(key - SDLK_a + 1), false);
        return;
    }
    if (const PcKey* pc = pcKeyOf(namedKeys, key)) {
        pushKey(*pc);
        return;
    }
    // Whether a keypad key types a digit shows only in the TEXTINPUT that follows it: SDL's
    // Num Lock modifier can disagree with the X server's after a lock change while unfocused.
    keypadPending = pcKeyOf(keypadKeys, key);
}

void SdlPresenter::pushKey(const PcKey& key) { program->keyBufferPush(keys, key.code, key.extended); }

void SdlPresenter::settleKeypad(bool typedText) {
    if (keypadPending && !typedText) pushKey(*keypadPending);
    keypadPending = nullptr;
}

// One TEXTINPUT may carry several characters; each becomes its code page 437 byte. SDL's
// iconv skips what code page 437 cannot hold; without iconv only ASCII gets through. The text
// of a repeated key event is dropped with it.
void SdlPresenter::handleText(const char* utf8) {
    if (repeatedKey) {
        repeatedKey = false;
        return;
    }
    const std::size_t length = std::strlen(utf8);
    if (char* cp437 = SDL_iconv_string("CP437", "UTF-8", utf8, length + 1)) {
        for (const char* c = cp437; *c; ++c) program->keyBufferPush(keys, static_cast<std::uint8_t>(*c), false);
        SDL_free(cp437);
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(utf8[i]);
        if (byte < 0x80) program->keyBufferPush(keys, byte, false);
    }
}

// The screen pixel (one axis) that the surface position shows: the canvas pixel there (the
// first of those it shows when the canvas is scaled down), less where the screen starts in the
// canvas; -1 before the screen, `size` after it.
int screenPixelAt(const AxisScale& axis, int at, int screenFirst, int size) {
    if (axis.span <= 0 || at < axis.first) return -1;
    if (at >= axis.first + axis.span) return size;
    const int pixel = axis.sources[static_cast<std::size_t>(at - axis.first)] - screenFirst;
    return std::clamp(pixel, -1, size);
}

// SDL numbers the buttons left 1, middle 2, right 3, as PointerEvent does; others are dropped.
// Window coordinates become surface pixels by the ratio of their sizes (equal but on high-DPI
// screens).
void SdlPresenter::handlePointer(PointerAction action, int button, int x, int y) {
    if (action != PointerAction::move && (button < 1 || button > 3)) return;
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    if (windowW > 0 && windowH > 0 && surfaceW > 0 && surfaceH > 0) {
        x = static_cast<int>(std::int64_t{x} * surfaceW / windowW);
        y = static_cast<int>(std::int64_t{y} * surfaceH / windowH);
    }
    PointerEvent event;
    event.action = action;
    event.button = action == PointerAction::move ? 0 : button;
    const PixelRect& screen = composer.layout.screen;
    event.x = screenPixelAt(columns, x, screen.x, width);
    event.y = screenPixelAt(rows, y, screen.y, height);
    event.shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
    pointerPush(keys, event);
}

std::unique_ptr<Presenter> openSdlPresenter(const ScreenOptions& options, KeyBuffer& keys, std::string& error) {
    auto presenter = std::make_unique<SdlPresenter>(keys);
    checkLeaks(false);
    error = presenter->open(options);
    checkLeaks(true);
    if (!error.empty()) return nullptr;
    return presenter;
}

}  // namespace

// The module's entry (presenter.h): keeps the program's calls, answers with the opener.
extern "C" [[gnu::visibility("default")]] PresenterOpener festoDisplayBackend(const DisplayModuleCalls* calls) {
    if (!calls || calls->interface != displayModuleInterface) return nullptr;
    program = calls;
    return openSdlPresenter;
}
