// window_presenter.h - the window back end's presenter, shared by the files of the window
// module (window.cpp: opening, the surface and drawing; window_wait.cpp: the waits and polls;
// window_input.cpp: keys and the mouse; window_x11.cpp: the X11 push path and a lost display).
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "composer.h"
#include "frame_step.h"
#include "key_codes.h"
#include "pointer.h"
#include "presenter.h"
#include "scaling.h"

// The program's calls, handed to the module's entry as it loads (presenter.h).
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, by the entry
extern const DisplayModuleCalls* program;

using Clock = std::chrono::steady_clock;
// A colour as the surface stores it (pixelBytes, window.cpp).
using PixelBytes = std::array<Uint8, 4>;

// The display the user meant, for error lines: X11's, else Wayland's; "" when neither is set.
std::string displayName();
// Whether a window manager runs on the X display (window_x11.cpp).
bool windowManagerRunning(Display* display);
// Ends the run for a display that went away (window_x11.cpp).
[[noreturn]] void endForLostDisplay(const std::string& why);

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
    void block(std::chrono::milliseconds timeout);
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
    bool displayLost = false;           // set once, as the program ends for it
    std::string windowLostReason;       // a window destroyed by another client, said at the next poll
    XErrorHandler earlierErrorHandler = nullptr;
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): Xlib's handlers take no argument of ours
extern XLoss xLoss;
