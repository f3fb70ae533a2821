// presenter_sdl.cpp - the SDL2 window back end: a real window, real time, keyboard events.
//
// The only file that includes SDL. useWindowBackend() makes initgraph able to open it.
//
//   - Shows the logical screen full screen on the desktop, scaled to fit with square pixels and
//     black bars; windowed, at the largest integer scale that fits the display's usable area
//     with the window's frame. Nearest-neighbour scaling, so screen pixels stay sharp blocks.
//   - Draws into the window's own surface, no SDL_Renderer: a paced step changes a pixel or a
//     span, and a renderer would copy and present the whole window for it (software OpenGL
//     takes most of a core at 15 ms a step). present() scales only the framebuffer's changed
//     box into the surface and pushes just that rectangle to the display (X11: MIT-SHM when it
//     can). Logical pixel x covers surface columns [left + x*W/w, left + (x+1)*W/w), W the
//     picture's width, so a fractional full-screen scale leaves no gaps and no overlaps; rows
//     likewise. An exposed, resized or restored window is drawn whole again, bars included.
//   - Waits block in SDL_WaitEventTimeout against absolute steady_clock deadlines (relative
//     sleeps drift), at most 20 ms at a time so a signal is noticed, then sleep the last
//     millisecond precisely. Nothing spins. A wait counts from the present just before it, and
//     back-to-back waits keep one schedule, so the time spent showing steps does not add up.
//   - Characters come from SDL_TEXTINPUT (UTF-8, turned into code page 437; characters that
//     code page lacks are dropped). Named keys come from SDL_KEYDOWN: Enter, Esc, Backspace,
//     Tab and Ctrl+letter give one code, cursor and function keys give 0 then a second code.
//   - Break requests: Ctrl+Break or Ctrl+Pause, Ctrl+C, closing the window, and the signals
//     that startProgram catches (SIGINT, SIGTERM, SIGHUP; process.h). SDL's own signal
//     handlers are off: SDL installs them only over the default action, so a job whose shell
//     ignores SIGINT would lose the signal.
//   - Opening fails with a reason when no real display answers: SDL then falls back to its
//     offscreen driver without complaint. Drivers that show no window to a person (offscreen,
//     dummy, evdev) are refused even when SDL_VIDEODRIVER names them: such a run could be
//     neither watched nor ended with a key.
#include <SDL.h>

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

#include "key_codes.h"
#include "presenter.h"
#include "process.h"
#include "scaling.h"

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// "Festô program" in UTF-8, as the title bar wants it.
constexpr const char* windowTitle = "Fest\xC3\xB4 program";

// Longest single block in SDL_WaitEventTimeout, so a signal's flag is seen soon enough.
constexpr milliseconds longestBlock{20};
// Longest gap between one wait's deadline and the next wait that still continues its schedule.
constexpr std::chrono::microseconds scheduleSlack{5000};

// The window's keys by their names in the one table of PC key codes (key_codes.h).
struct NamedSdlKey {
    SDL_Keycode key;
    std::string_view name;
};
// Keys without a character, and keys with a control character, which SDL never sends as text.
constexpr NamedSdlKey namedKeys[] = {
    {SDLK_UP, "up"},         {SDLK_DOWN, "down"},     {SDLK_LEFT, "left"},     {SDLK_RIGHT, "right"},
    {SDLK_HOME, "home"},     {SDLK_END, "end"},       {SDLK_PAGEUP, "pgup"},   {SDLK_PAGEDOWN, "pgdn"},
    {SDLK_INSERT, "ins"},    {SDLK_DELETE, "del"},    {SDLK_F1, "f1"},         {SDLK_F2, "f2"},
    {SDLK_F3, "f3"},         {SDLK_F4, "f4"},         {SDLK_F5, "f5"},         {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},         {SDLK_F8, "f8"},         {SDLK_F9, "f9"},         {SDLK_F10, "f10"},
    {SDLK_F11, "f11"},       {SDLK_F12, "f12"},       {SDLK_RETURN, "enter"},  {SDLK_KP_ENTER, "enter"},
    {SDLK_ESCAPE, "esc"},    {SDLK_BACKSPACE, "backspace"}, {SDLK_TAB, "tab"},
};
// The keypad acts as the cursor block when it types no digit (Num Lock off).
constexpr NamedSdlKey keypadKeys[] = {
    {SDLK_KP_8, "up"},   {SDLK_KP_2, "down"}, {SDLK_KP_4, "left"}, {SDLK_KP_6, "right"},
    {SDLK_KP_7, "home"}, {SDLK_KP_1, "end"},  {SDLK_KP_9, "pgup"}, {SDLK_KP_3, "pgdn"},
    {SDLK_KP_0, "ins"},  {SDLK_KP_PERIOD, "del"},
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

// A run of `count` pixels of one colour, `bytes` wide each (a constant, so each copy is one store).
template <int bytes>
void fillRun(Uint8* out, int count, const PixelBytes& colour) {
    for (int i = 0; i < count; ++i, out += bytes) std::memcpy(out, colour.data(), bytes);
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

class SdlPresenter : public Presenter {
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
    std::uint64_t now() override;

private:
    std::string startVideo();
    std::string createWindow(bool windowed);
    void placeWindow();
    bool attachSurface();

    void block(milliseconds timeout);
    void handle(const SDL_Event& event);
    void handleWindowEvent(const SDL_WindowEvent& event);
    void handleKeyDown(const SDL_Keysym& keysym);
    void handleText(const char* utf8);
    void pushKey(const PcKey& key);
    void settleKeypad(bool typedText);
    SDL_Rect draw(const Framebuffer& screen, int x1, int y1, int x2, int y2);
    template <int bytes>
    void drawRows(const Framebuffer& screen, int x1, int y1, int x2, int y2);
    void redraw();

    KeyBuffer& keys;
    int width = 0, height = 0;
    SDL_Window* window = nullptr;
    // The window's surface as last fetched; SDL replaces it when the window changes size.
    SDL_Surface* surface = nullptr;
    int surfaceW = 0, surfaceH = 0;
    Uint32 surfaceFormat = SDL_PIXELFORMAT_UNKNOWN;
    std::vector<int> columnEdges, rowEdges;  // see scaledEdges, for the current surface
    std::array<PixelBytes, 16> colours{};    // the palette in the surface's format
    // The framebuffer of the last present, to draw the window whole again between presents.
    // graph.cpp keeps it alive and at one size for as long as the presenter is open.
    const Framebuffer* shown = nullptr;
    bool videoStarted = false;
    Clock::time_point openedAt = Clock::now();
    bool redrawPending = false;  // the window needs drawing whole again
    const PcKey* keypadPending = nullptr;  // a keypad key's cursor key, unless text follows it
    Clock::time_point presentStartedAt;
    Clock::time_point lastDeadline;  // where the last wait ended
    bool justPresented = false;  // nothing but present() since the last wait or poll
};

SdlPresenter::~SdlPresenter() {
    if (window) SDL_DestroyWindow(window);  // frees its surface too
    if (videoStarted) SDL_Quit();
}

std::string SdlPresenter::open(const ScreenOptions& options) {
    width = options.width;
    height = options.height;
    if (std::string error = startVideo(); !error.empty()) return error;
    if (std::string error = createWindow(options.windowed); !error.empty()) return error;
    if (!attachSurface()) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        return displayFailure("cannot show a " + size + " screen in a window on");
    }
    if (options.windowed) placeWindow();
    else SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    SDL_RaiseWindow(window);
    redraw();  // black until the first present
    openedAt = Clock::now();
    return "";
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

std::string SdlPresenter::createWindow(bool windowed) {
    const int display = 0;
    Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
    PixelSize size{width, height};
    if (SDL_DisplayMode desktop; !windowed && SDL_GetDesktopDisplayMode(display, &desktop) == 0)
        size = {desktop.w, desktop.h};
    if (windowed) {
        flags = SDL_WINDOW_RESIZABLE;
        SDL_Rect usable{0, 0, width, height};
        SDL_GetDisplayUsableBounds(display, &usable);
        size = windowedSize(width, height, {usable.w, usable.h});
    }
    window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display), size.w, size.h, flags);
    if (!window) return displayFailure("cannot open a window on");
    return "";
}

// Centres the window in the usable area, frame included, and shrinks it if the frame pushes
// it past that area. Done once the surface exists: a texture-backed one may recreate the window.
// The frame is known once the window manager has framed the window (up to 100 ms; never
// without a manager).
void SdlPresenter::placeWindow() {
    int top = 0, left = 0, bottom = 0, right = 0;
    for (int tries = 0; tries < 20 && top + left + bottom + right == 0; ++tries) {
        SDL_PumpEvents();  // queues events, loses none
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) break;
        if (top + left + bottom + right == 0) SDL_Delay(5);
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) != 0) return;
    const PixelSize room{usable.w - left - right, usable.h - top - bottom};
    PixelSize size;
    SDL_GetWindowSize(window, &size.w, &size.h);
    if (size.w > room.w || size.h > room.h) {
        size = windowedSize(width, height, room);
        SDL_SetWindowSize(window, size.w, size.h);
    }
    SDL_SetWindowPosition(window, usable.x + left + (room.w - size.w) / 2,
                          usable.y + top + (room.h - size.h) / 2);
}

// Fetches the window's surface (SDL replaces it after a resize) and, when it is a new one,
// fits the picture to it and asks for a whole redraw. False when the window has none.
bool SdlPresenter::attachSurface() {
    SDL_Surface* current = SDL_GetWindowSurface(window);
    if (!current || current->w < 1 || current->h < 1) return false;
    if (current == surface && current->w == surfaceW && current->h == surfaceH &&
        current->format->format == surfaceFormat)
        return true;
    surface = current;
    surfaceW = current->w;
    surfaceH = current->h;
    surfaceFormat = current->format->format;
    const PixelRect picture = pictureRect(width, height, surfaceW, surfaceH);
    columnEdges = scaledEdges(width, picture.x, picture.w);
    rowEdges = scaledEdges(height, picture.y, picture.h);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = pixelBytes(current->format, defaultPalette()[i]);
    redrawPending = true;
    return true;
}

void SdlPresenter::present(Framebuffer& screen) {
    presentStartedAt = Clock::now();
    assert(screen.width == width && screen.height == height &&
           "the screen is not the window's size");
    shown = &screen;
    justPresented = true;
    if (!attachSurface()) return;  // no surface (a minimised window): drawn whole once back
    if (redrawPending) {
        redraw();
    } else if (screen.isDirty()) {
        const SDL_Rect box =
            draw(screen, screen.dirtyX1, screen.dirtyY1, screen.dirtyX2, screen.dirtyY2);
        // Fails when SDL has just dropped the surface for a new size: redraw on that event.
        if (box.w > 0 && box.h > 0 && SDL_UpdateWindowSurfaceRects(window, &box, 1) != 0)
            redrawPending = true;
    }
    screen.markClean();
}

// Scales the logical box (x1, y1)-(x2, y2), inclusive, into the surface; returns the surface
// rectangle it covers (empty if downscaling drops it all).
SDL_Rect SdlPresenter::draw(const Framebuffer& screen, int x1, int y1, int x2, int y2) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return {0, 0, 0, 0};
    switch (surface->format->BytesPerPixel) {
        case 1: drawRows<1>(screen, x1, y1, x2, y2); break;
        case 2: drawRows<2>(screen, x1, y1, x2, y2); break;
        case 3: drawRows<3>(screen, x1, y1, x2, y2); break;
        default: drawRows<4>(screen, x1, y1, x2, y2); break;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const PixelRect box = scaledBox(columnEdges, rowEdges, x1, y1, x2, y2);
    return {box.x, box.y, box.w, box.h};
}

// Each logical row is written once into its first surface row, then copied to the rest.
template <int bytes>
void SdlPresenter::drawRows(const Framebuffer& screen, int x1, int y1, int x2, int y2) {
    auto* base = static_cast<Uint8*>(surface->pixels);
    const std::size_t pitch = static_cast<std::size_t>(surface->pitch);
    const int left = columnEdges[x1];
    const std::size_t rowBytes = static_cast<std::size_t>(columnEdges[x2 + 1] - left) * bytes;
    for (int y = y1; y <= y2; ++y) {
        const int top = rowEdges[y], bottom = rowEdges[y + 1];
        if (top == bottom) continue;  // a row that downscaling leaves out
        Uint8* first = base + static_cast<std::size_t>(top) * pitch;
        const std::uint8_t* in = &screen.pixels[static_cast<std::size_t>(y) * width];
        for (int x = x1; x <= x2; ++x)
            fillRun<bytes>(first + static_cast<std::size_t>(columnEdges[x]) * bytes,
                           columnEdges[x + 1] - columnEdges[x], colours[in[x] & 15]);
        const std::size_t leftByte = static_cast<std::size_t>(left) * bytes;
        for (int row = top + 1; row < bottom; ++row)
            std::memcpy(base + static_cast<std::size_t>(row) * pitch + leftByte, first + leftByte,
                        rowBytes);
    }
}

// The whole window: black, then the whole picture (black too before the first present).
void SdlPresenter::redraw() {
    if (!attachSurface()) return;
    redrawPending = false;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (shown) draw(*shown, 0, 0, width - 1, height - 1);
    if (SDL_UpdateWindowSurface(window) != 0) redrawPending = true;
}

void SdlPresenter::poll() {
    justPresented = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    settleKeypad(false);  // a keypad key's text comes in the same batch as its key event
    if (breakSignalled()) keys.breakRequested = true;
    if (redrawPending) redraw();
}

// Sleeps until an event arrives or the timeout passes, and handles that one event.
void SdlPresenter::block(milliseconds timeout) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, int(timeout.count()))) handle(event);
}

// A wait right after a present counts from the start of that present: showing the screen
// (a whole redraw of a large window takes a millisecond or more) is part of the wait, not
// added to it. A wait that starts within a moment of the previous one's deadline continues
// that schedule, so the steps of a fill do not add up the little work between their waits.
void SdlPresenter::wait(std::uint64_t us) {
    Clock::time_point start = justPresented ? presentStartedAt : Clock::now();
    if (start >= lastDeadline && start - lastDeadline <= scheduleSlack) start = lastDeadline;
    const Clock::time_point deadline = start + std::chrono::microseconds(us);
    lastDeadline = deadline;
    for (;;) {
        poll();
        // Wake a millisecond early: SDL's timeout is coarse, sleep_until is not.
        const auto blockFor =
            std::chrono::duration_cast<milliseconds>(deadline - Clock::now()) - milliseconds(1);
        if (blockFor < milliseconds(1)) break;
        block(std::min(blockFor, longestBlock));
    }
    std::this_thread::sleep_until(deadline);
    poll();
}

void SdlPresenter::waitForKey() {
    for (;;) {
        poll();
        if (keys.waiting()) return;
        block(longestBlock);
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
        case SDL_WINDOWEVENT: handleWindowEvent(event.window); break;
        case SDL_KEYDOWN: handleKeyDown(event.key.keysym); break;  // repeats count as presses
        case SDL_TEXTINPUT: handleText(event.text.text); break;
        // SDL's texture behind a surface on drivers without their own (see startVideo).
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: redrawPending = true; break;
        default: break;
    }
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

void SdlPresenter::handleKeyDown(const SDL_Keysym& keysym) {
    const SDL_Keycode key = keysym.sym;
    const bool ctrl = keysym.mod & KMOD_CTRL, alt = keysym.mod & KMOD_ALT;
    if (ctrl && (key == SDLK_PAUSE || key == SDLK_c)) {
        keys.breakRequested = true;
        return;
    }
    // With Ctrl held SDL sends no text, so the control codes 1..26 are made here.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
        keys.codes.push_back(static_cast<std::uint8_t>(key - SDLK_a + 1));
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

void SdlPresenter::pushKey(const PcKey& key) {
    if (key.extended) keys.codes.push_back(0);
    keys.codes.push_back(key.code);
}

void SdlPresenter::settleKeypad(bool typedText) {
    if (keypadPending && !typedText) pushKey(*keypadPending);
    keypadPending = nullptr;
}

// One TEXTINPUT may carry several characters; each becomes its code page 437 byte. SDL's
// iconv skips what code page 437 cannot hold; without iconv only ASCII gets through.
void SdlPresenter::handleText(const char* utf8) {
    const std::size_t length = std::strlen(utf8);
    if (char* cp437 = SDL_iconv_string("CP437", "UTF-8", utf8, length + 1)) {
        for (const char* c = cp437; *c; ++c) keys.codes.push_back(static_cast<std::uint8_t>(*c));
        SDL_free(cp437);
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(utf8[i]);
        if (byte < 0x80) keys.codes.push_back(byte);
    }
}

std::unique_ptr<Presenter> openSdlPresenter(const ScreenOptions& options, KeyBuffer& keys,
                                            std::string& error) {
    auto presenter = std::make_unique<SdlPresenter>(keys);
    checkLeaks(false);
    error = presenter->open(options);
    checkLeaks(true);
    if (!error.empty()) return nullptr;
    return presenter;
}

}  // namespace

void useWindowBackend() { windowOpener = openSdlPresenter; }
