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
#include "runtime.h"
#include "screen_config.h"

// Key codes waiting to be read, as the program sees them: a key without a character has
// already been expanded into its two codes (0, then the second code).
struct KeyBuffer {
    std::deque<std::uint8_t> codes;
    bool breakRequested = false;
    bool waiting() const { return breakRequested || !codes.empty(); }
    std::deque<PointerEvent> pointer;  // the mouse's events, oldest first (runtime.h)
};

// Adds a pointer event unless maxPointerEvents are waiting already.
inline void pointerPush(KeyBuffer& buffer, const PointerEvent& event) {
    if (buffer.pointer.size() < maxPointerEvents) buffer.pointer.push_back(event);
}

class Presenter {
public:
    virtual ~Presenter() = default;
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

// Each returns null and sets `error` when the back end cannot open.
std::unique_ptr<Presenter> openHeadlessPresenter(const ScreenOptions& options, KeyBuffer& keys,
                                                 std::string& error);
using WindowOpener = std::unique_ptr<Presenter> (*)(const ScreenOptions& options, KeyBuffer& keys,
                                                     std::string& error);
// Set by useWindowBackend(); null in programs that do not link the window back end.
extern WindowOpener windowOpener;
