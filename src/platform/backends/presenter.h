// presenter.h - the back-end interface (internal to src/platform).
//
// A presenter shows the framebuffer and is the source of time and keys. There is one per back
// end: window.cpp (a real window, real time, keyboard events) and headless.cpp (no window, a
// virtual clock, keys from a script). display.cpp (opening, closing) and services.cpp (keys,
// waits, the clock) are the only callers.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "composer.h"
#include "frame_step.h"
#include "framebuffer.h"
#include "pointer.h"
#include "screen_config.h"

// The type-ahead: keys pressed and not yet read, as a PC keyboard kept them. It holds at most
// `capacity` keys; a key pressed while it is full is dropped. A key without a character (cursor
// and function keys) is one key of two codes: reading gives 0, and the next read its second
// code; once its 0 is read the key has left the buffer. Both back ends fill it through
// keyBufferPush; services.cpp reads it through keyBufferTake.
struct KeyBuffer {
    static constexpr std::size_t capacity = 16;
    struct Key {
        std::uint8_t code;  // the character, or the second code of a key without one
        bool extended;      // no character: 0 comes first
    };
    std::deque<Key> keys;
    int secondCode = -1;  // the second code of the key whose 0 was read last, until it is read
    bool breakRequested = false;
    bool waiting() const { return breakRequested || secondCode >= 0 || !keys.empty(); }
    std::deque<PointerEvent> pointer;  // the mouse's events, oldest first (pointer.h)
};

// Adds a key; false (and nothing added) when the buffer is full.
bool keyBufferPush(KeyBuffer& buffer, std::uint8_t code, bool extended = false);
// The next code; the caller has checked that one is waiting (not only a break request).
std::uint8_t keyBufferTake(KeyBuffer& buffer);
// Adds a pointer event unless maxPointerEvents are waiting already.
inline void pointerPush(KeyBuffer& buffer, const PointerEvent& event) {
    if (buffer.pointer.size() < maxPointerEvents) buffer.pointer.push_back(event);
}

// The clock of a back end whose time is virtual: it moves only by the waits.
struct VirtualClock {
    std::uint64_t now = 0;                  // microseconds since the presenter opened
    std::uint64_t nextKeyDue = UINT64_MAX;  // when the next scripted key falls due; max: none left
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // The clock of a back end that shows nothing (its present only marks the screen clean while
    // no recording composes the pictures) and whose time moves only by its waits, or null.
    // While no key falls due and no break signal has come, delayUs and keyPressed step and read
    // that clock themselves instead of calling present, wait and poll (delayUs only while the
    // composer is closed): the same effect, without three virtual calls per step of a fill.
    virtual VirtualClock* virtualClock() { return nullptr; }
    // Shows the changed part of the screen (a no-op where nothing is shown), then marks it clean.
    virtual void present(Framebuffer& screen) = 0;
    // Returns us microseconds after it was called, collecting keys meanwhile.
    virtual void wait(std::uint64_t us) = 0;
    // Collects whatever input has arrived, without waiting.
    virtual void poll() = 0;
    // Returns once keys.waiting() is true.
    virtual void waitForKey() = 0;
    // Returns once keys.waiting() is true or a pointer event is waiting.
    virtual void waitForInput() = 0;
    virtual std::uint64_t now() = 0;  // microseconds since the presenter opened
};

// Opens a back end; null, with `error` set, when it cannot open.
using PresenterOpener = std::unique_ptr<Presenter> (*)(const ScreenOptions& options, KeyBuffer& keys,
                                                       std::string& error);
std::unique_ptr<Presenter> openHeadlessPresenter(const ScreenOptions& options, KeyBuffer& keys, std::string& error);
// The back end that shows the screen to a person (Backend::window): built as the module
// festo-<name>.so (CMakeLists.txt, festo_display_backend), which initgraph loads only when a
// window is to open, so a headless run never maps its libraries. The module binds to nothing of
// the program: initgraph hands its entry (displayModuleEntry) the table of the calls it may
// make, and the entry answers with its opener. The page's back end, linked into the page's
// program, registers its opener from a namespace-scope initialiser instead:
//     const bool registered = registerDisplayBackend("web", openWebPresenter);
// At most one registers; the unit tests load none, and initgraph then says that there is no
// window back end. Returns true.
bool registerDisplayBackend(const char* name, PresenterOpener open);
// The module of the window back end, as the build lays it beside the program (modules.h).
constexpr const char* windowModuleName = "festo-window.so";

// Every call a display module makes into the program, besides its own libraries and the C and
// C++ libraries: a table filled by display.cpp, handed to the module's entry as it loads.
struct DisplayModuleCalls {
    int interface;  // displayModuleInterface
    // The program's ends (program_end.h) and its signals (process.h).
    void (*reportLine)(std::string_view line);
    void (*reportGraphicsNotOpen)();
    void (*haltProgram)(int code);  // never returns
    bool (*breakSignalled)();
    // The type-ahead (above).
    bool (*keyBufferPush)(KeyBuffer& buffer, std::uint8_t code, bool extended);
    // The view (composer.h, viewer.h, the palette of framebuffer.h).
    Composer& (*programComposer)();
    void (*composerOpen)(Composer& composer, int screenW, int screenH, const CanvasLayout& layout);
    void (*composerClose)(Composer& composer);
    CanvasLayout (*plainLayout)(int screenW, int screenH);
    CanvasLayout (*chooseLayout)(int screenW, int screenH, PixelSize area, bool wholeScale, int minGlyph);
    const std::array<Rgb, 16>& (*defaultPalette)();
    bool (*viewCursorShown)();
    // The frame step (frame_step.h), by its calls of the same names.
    void (*framePresent)(FrameStep& frames, Framebuffer& screen, std::uint64_t atUs);
    bool (*frameDue)(const FrameStep& frames, std::uint64_t atUs);
    bool (*framePending)(const FrameStep& frames);
    std::uint64_t (*framePictureAt)(const FrameStep& frames, std::uint64_t untilUs);
    void (*framePicture)(FrameStep& frames, std::uint64_t atUs, std::uint64_t nowUs);
    const std::string& (*frameOpeningTitle)(FrameStep& frames);
    void (*frameBeforeWait)();
};
// Changes whenever DisplayModuleCalls does: a module built for another table refuses it.
constexpr int displayModuleInterface = 1;
// The module's one exported symbol: its opener, or null for a table of another interface.
constexpr const char* displayModuleEntry = "festoDisplayBackend";
using DisplayModuleEntry = PresenterOpener (*)(const DisplayModuleCalls* calls);
