// services.cpp - keyboard, pointer, waits and clock, served by the open back end.
//
// Without graphics open there is no back end to ask: delayMs sleeps in real time, no key is
// ever waiting, and readKey reads a byte from standard input (Enter at its end).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "backend_state.h"
#include "clock.h"
#include "composer.h"
#include "graphics_state.h"
#include "keyboard.h"
#include "pointer.h"
#include "process.h"
#include "program_end.h"

namespace {
void showScreen(BackendState& s) {
    s.pictureShown = true;
    Framebuffer& screen = graphicsState().screen;
    if (screen.isDirty()) s.presenter->present(screen);
}
}  // namespace

namespace {
// The waits and polls that the back end serves (or, without graphics open, real time); kept
// out of line so that the fast paths of delayUs and keyPressed stay small enough to be inlined
// into the fills' pacing.
[[gnu::noinline]] void waitOnBackEnd(BackendState& s, std::uint64_t us) {
    if (!s.presenter) {
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return;
    }
    showScreen(s);
    s.presenter->wait(us);
}

[[gnu::noinline]] bool pollBackEnd(BackendState& s) {
    if (!s.presenter) return false;
    s.pictureShown = true;
    s.presenter->poll();
    return s.keys.waiting();
}
}  // namespace

void delayMs(unsigned ms) { delayUs(std::uint64_t{ms} * 1000); }

// A virtual clock that no key falls due on before the wait ends, no break signal, and no
// recording composing the pictures: presenting would only mark the screen clean, and the wait
// only move the clock (nowhere near its end). Then the wait is done here, and true returned.
[[gnu::always_inline]] inline bool waitedQuietly(BackendState& s, std::uint64_t us) {
    VirtualClock* clock = s.virtualClock;
    // The clock counts microseconds from 0 and stays far below 2^63, so now + us cannot wrap.
    if (!clock || clock->now + us >= clock->nextKeyDue || breakSignalled() || programComposerOpen()) return false;
    graphicsState().screen.markClean();
    s.pictureShown = true;
    clock->now += us;
    return true;
}

void delayUs(std::uint64_t us) {
    BackendState& s = backendState();
    if (!waitedQuietly(s, us)) waitOnBackEnd(s, us);
}

bool delayUsThenKeyPressed(std::uint64_t us) {
    BackendState& s = backendState();
    // After a quiet wait, still no key has fallen due and no break signal came.
    if (waitedQuietly(s, us)) return s.keys.waiting();
    waitOnBackEnd(s, us);
    return keyPressed();
}

// Inlined into the fills' steps at link time (GCC's link-time inliner honours always_inline
// across translation units, which the attribute's warning does not know of).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] bool delayUsQuietly(std::uint64_t us) {
    BackendState& s = backendState();
    return !s.keys.waiting() && waitedQuietly(s, us);
}
#pragma GCC diagnostic pop

bool keyPressed() {
    BackendState& s = backendState();
    // No key has fallen due since the last poll and no break signal came, so polling would
    // collect nothing.
    if (VirtualClock* clock = s.virtualClock; clock && clock->now < clock->nextKeyDue && !breakSignalled())
        return s.keys.waiting();
    return pollBackEnd(s);
}

std::uint8_t readKey() {
    BackendState& s = backendState();
    if (!s.presenter) {
        const int c = std::getchar();
        return static_cast<std::uint8_t>(c == EOF ? 13 : c);
    }
    s.pictureShown = true;
    s.presenter->poll();
    if (!s.keys.waiting()) {
        showScreen(s);
        s.presenter->waitForKey();
    }
    if (s.keys.breakRequested) haltProgram(exitBreak);
    return keyBufferTake(s.keys);
}

bool keyBufferPush(KeyBuffer& buffer, std::uint8_t code, bool extended) {
    if (buffer.keys.size() >= KeyBuffer::capacity) return false;
    buffer.keys.push_back({code, extended});
    return true;
}

std::uint8_t keyBufferTake(KeyBuffer& buffer) {
    if (buffer.secondCode >= 0) {
        const auto code = static_cast<std::uint8_t>(buffer.secondCode);
        buffer.secondCode = -1;
        return code;
    }
    const KeyBuffer::Key key = buffer.keys.front();
    buffer.keys.pop_front();
    if (!key.extended) return key.code;
    buffer.secondCode = key.code;
    return 0;
}

bool pointerEvent(PointerEvent& event) {
    BackendState& s = backendState();
    if (!s.presenter) return false;
    s.pictureShown = true;
    s.presenter->poll();
    if (s.keys.pointer.empty()) return false;
    event = s.keys.pointer.front();
    s.keys.pointer.pop_front();
    return true;
}

void waitForInput() {
    BackendState& s = backendState();
    if (!s.presenter) return;  // no screen, no mouse: a readKey that follows reads stdin
    s.pictureShown = true;
    s.presenter->poll();
    if (s.keys.waiting() || !s.keys.pointer.empty()) return;
    showScreen(s);
    s.presenter->waitForInput();
}

namespace {
// Kept out of line, so that reading a virtual clock in place stays small enough to be inlined.
[[gnu::noinline]] std::uint64_t realClockUs(BackendState& s) {
    if (s.presenter) return s.presenter->now();
    const auto now = std::chrono::steady_clock::now();
    if (s.clockStart == std::chrono::steady_clock::time_point{}) s.clockStart = now;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now - s.clockStart).count());
}
}  // namespace

std::uint64_t clockUs() {
    BackendState& s = backendState();
    // A virtual clock is read in place: pace reads the clock twice a step.
    if (const VirtualClock* clock = s.virtualClock) return clock->now;
    return realClockUs(s);
}

std::uint64_t clockMs() { return clockUs() / 1000; }
