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
//   - At most one picture a display frame (frames counted from the window's opening; the frame
//     step's rule, frame_step.h): present() has the frame step compose it and draws it only
//     when the frame has had no picture yet; otherwise the picture
//     waits, never more than a frame past its present. A wait that ends within that frame
//     leaves it to the present that follows (with that step's change in it), so paced steps
//     shorter than a frame (15 ms against 16.7) cost no wake of their own for the picture;
//     a longer wait shows it as the next frame begins. However fast the steps come (waits of
//     0), the window costs a picture a frame.
//   - The title is the one the program hands the viewer ("Festô program - fillByQueue: running"),
//     which the frame step hands on when it changes.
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

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "composer.h"
#include "frame_step.h"
#include "presenter.h"
#include "scaling.h"
#include "window_presenter.h"

using std::chrono::milliseconds;

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, by the entry
const DisplayModuleCalls* program = nullptr;

namespace {
bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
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
}  // namespace

// The display the user meant, for error lines: X11's, else Wayland's; "" when neither is set.
std::string displayName() {
    if (envSet("DISPLAY")) return std::getenv("DISPLAY");
    if (envSet("WAYLAND_DISPLAY")) return std::getenv("WAYLAND_DISPLAY");
    return "";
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

namespace {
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
