// presenter.h - the back-end interface (internal to src/platform).
//
// A presenter shows the framebuffer and is the source of time and keys. There is one per back
// end: presenter_sdl.cpp (a real window, real time, keyboard events) and
// presenter_headless.cpp (no window, a virtual clock, keys from a script). runtime.cpp and
// graph.cpp are the only callers.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "framebuffer.h"
#include "screen_config.h"

// Key codes waiting to be read, as the program sees them: a key without a character has
// already been expanded into its two codes (0, then the second code).
struct KeyBuffer {
    std::deque<std::uint8_t> codes;
    bool breakRequested = false;
    bool waiting() const { return breakRequested || !codes.empty(); }
};

// The clock of a back end whose time is virtual: it moves only by the waits.
struct VirtualClock {
    std::uint64_t now = 0;                  // microseconds since the presenter opened
    std::uint64_t nextKeyDue = UINT64_MAX;  // when the next scripted key falls due; max: none left
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // The clock of a back end that shows nothing (its present only marks the screen clean) and
    // whose time moves only by its waits, or null. While no key falls due and no break signal
    // has come, delayUs and keyPressed step and read that clock themselves instead of calling
    // present, wait and poll: the same effect, without three virtual calls per step of a fill.
    virtual VirtualClock* virtualClock() { return nullptr; }
    // Shows the changed part of the screen (a no-op where nothing is shown), then marks it clean.
    virtual void present(Framebuffer& screen) = 0;
    // Returns us microseconds after it was called, collecting keys meanwhile.
    virtual void wait(std::uint64_t us) = 0;
    // Collects whatever input has arrived, without waiting.
    virtual void poll() = 0;
    // Returns once keys.waiting() is true.
    virtual void waitForKey() = 0;
    virtual std::uint64_t now() = 0;  // microseconds since the presenter opened
};

// Each returns null and sets `error` when the back end cannot open.
std::unique_ptr<Presenter> openHeadlessPresenter(const ScreenOptions& options, KeyBuffer& keys,
                                                 std::string& error);
using WindowOpener = std::unique_ptr<Presenter> (*)(const ScreenOptions& options, KeyBuffer& keys,
                                                     std::string& error);
// Set by useWindowBackend(); null in programs that do not link the window back end.
extern WindowOpener windowOpener;
