// runtime.cpp - keyboard, timer and program end, served by the open back end.
//
// Without graphics open there is no back end to ask: delayMs sleeps in real time, no key is
// ever waiting, and readKey reads a byte from standard input (Enter at its end).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "composer.h"
#include "graphics_state.h"
#include "output_file.h"
#include "process.h"
#include "runtime.h"
#include "screen_config.h"

namespace {
void showScreen(GraphicsState& s) {
    if (s.screen.isDirty()) s.presenter->present(s.screen);
}
}  // namespace

namespace {
// The waits and polls that the back end serves (or, without graphics open, real time); kept
// out of line so that the fast paths of delayUs and keyPressed stay small enough to be inlined
// into the fills' pacing.
[[gnu::noinline]] void waitOnBackEnd(GraphicsState& s, std::uint64_t us) {
    if (!s.presenter) {
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return;
    }
    showScreen(s);
    s.presenter->wait(us);
}

[[gnu::noinline]] bool pollBackEnd(GraphicsState& s) {
    if (!s.presenter) return false;
    s.presenter->poll();
    return s.keys.waiting();
}
}  // namespace

void delayMs(unsigned ms) { delayUs(std::uint64_t{ms} * 1000); }

// A virtual clock that no key falls due on before the wait ends, no break signal, and no
// recording composing the pictures: presenting would only mark the screen clean, and the wait
// only move the clock (nowhere near its end). Then the wait is done here, and true returned.
bool waitedQuietly(GraphicsState& s, std::uint64_t us) {
    VirtualClock* clock = s.virtualClock;
    // The clock counts microseconds from 0 and stays far below 2^63, so now + us cannot wrap.
    if (!clock || clock->now + us >= clock->nextKeyDue || breakSignalled() || programComposer().open) return false;
    s.screen.markClean();
    clock->now += us;
    return true;
}

void delayUs(std::uint64_t us) {
    GraphicsState& s = graphicsState();
    if (!waitedQuietly(s, us)) waitOnBackEnd(s, us);
}

bool delayUsThenKeyPressed(std::uint64_t us) {
    GraphicsState& s = graphicsState();
    // After a quiet wait, still no key has fallen due and no break signal came.
    if (waitedQuietly(s, us)) return s.keys.waiting();
    waitOnBackEnd(s, us);
    return keyPressed();
}

bool keyPressed() {
    GraphicsState& s = graphicsState();
    // No key has fallen due since the last poll and no break signal came, so polling would
    // collect nothing.
    if (VirtualClock* clock = s.virtualClock; clock && clock->now < clock->nextKeyDue && !breakSignalled())
        return s.keys.waiting();
    return pollBackEnd(s);
}

std::uint8_t readKey() {
    GraphicsState& s = graphicsState();
    if (!s.presenter) {
        const int c = std::getchar();
        return static_cast<std::uint8_t>(c == EOF ? 13 : c);
    }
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
    GraphicsState& s = graphicsState();
    if (!s.presenter) return false;
    s.presenter->poll();
    if (s.keys.pointer.empty()) return false;
    event = s.keys.pointer.front();
    s.keys.pointer.pop_front();
    return true;
}

void waitForInput() {
    GraphicsState& s = graphicsState();
    if (!s.presenter) return;  // no screen, no mouse: a readKey that follows reads stdin
    s.presenter->poll();
    if (s.keys.waiting() || !s.keys.pointer.empty()) return;
    showScreen(s);
    s.presenter->waitForInput();
}

namespace {
// Kept out of line, so that reading a virtual clock in place stays small enough to be inlined.
[[gnu::noinline]] std::uint64_t realClockUs(GraphicsState& s) {
    if (s.presenter) return s.presenter->now();
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}
}  // namespace

std::uint64_t clockUs() {
    GraphicsState& s = graphicsState();
    // A virtual clock is read in place: pace reads the clock twice a step.
    if (const VirtualClock* clock = s.virtualClock) return clock->now;
    return realClockUs(s);
}

std::uint64_t clockMs() { return clockUs() / 1000; }

void reportLine(std::string_view message) {
    std::string line = "festo: ";
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else if (c == '\t') line += "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            static const char hex[] = "0123456789abcdef";
            line += "\\x";
            line += hex[byte >> 4];
            line += hex[byte & 15];
        } else line += c;
    }
    line += '\n';
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
}

namespace {
bool ending = false;
std::string (*endReport)() = nullptr;

// A second end while the first is finishing the outputs (memory ran out while writing the
// screenshot): nothing more is written, no temporary stays.
[[noreturn]] void endAgain(int code) {
    outputFinishAll(false);
    std::fflush(stdout);
    std::_Exit(code);
}
}  // namespace

void setEndReport(std::string (*report)()) { endReport = report; }

void haltProgram(int code) {
    if (ending) endAgain(code);
    ending = true;
    bool failed = outputFailed();
    // First, so that what it writes is finished with the other outputs; at most once.
    if (std::string(*report)() = std::exchange(endReport, nullptr))
        if (const std::string line = report(); !line.empty()) {
            reportLine(line);
            failed = true;
        }
    if (const std::string error = writeRequestedScreenshot(); !error.empty()) {
        reportLine(error);
        failed = true;
    }
    if (const std::string error = finishRequestedRecording(); !error.empty()) {
        reportLine(error);
        failed = true;
    }
    for (const std::string& line : outputFinishAll(true)) {
        reportLine(line);
        failed = true;
    }
    shutDownGraphics();
    std::fflush(stdout);
    const bool runError = code == exitTooDeep || code == exitOutOfMemory;
    std::exit(failed && !runError ? outputFailureExitCode() : code);
}

void haltOnOutputError(const std::string& line) {
    reportLine(line);
    haltProgram(outputFailureExitCode());
}

// Memory that runs out again while the end of a first runtime error writes the outputs (the
// recording's last frame) ends at once without a second line.
void runtimeError(int code, const char* place) {
    static bool said = false;
    if (!std::exchange(said, true)) {
        std::fflush(stdout);
        std::fprintf(stderr, "Runtime error %d at %s\n", code, place);
    }
    haltProgram(code);
}
