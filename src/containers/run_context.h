// run_context.h - the part of a fill run's record that the containers keep up to date: the
// points that wait, and the one current run.
//
// Who calls it: the point stack and the point queue (a point leaves), the fill engine, whose run
// record (FillRun, src/fill/fill_run.h) begins with this one and which counts a point in as it
// is painted and out as a recursive call returns. currentRun is the run whose fill is running:
// the fill engine's scheduler sets it before each turn; it is never null.
//
// A point waits from its paint until the fill is done with it: the queue's or the stack's
// points, the pixel of each recursive call not yet returned, the band of each open span. Each is
// marked for the viewer (viewMarkWaiting, in the run's colour) while it waits, when the viewer
// keeps marks at all; the marks never touch the screen.
#pragma once

#include <cstdint>
#if __has_include(<source_location>)
#include <source_location>
#endif

#include "point.h"

struct WaitingPoints {
    long now = 0;
    long peak = 0;
    bool marking = false;  // the viewer keeps marks (viewShowsWaiting) as the run began
    int colour = 0;        // the marks' colour: the fill colour as the run began
};

// Where the fill is in its own source: each operation that a fill calls beneath it (the
// containers', plot, isFillable, drawColumn, scanColumn) takes its caller's line as a defaulted
// argument (CallSite) and keeps it here, and pace keeps its caller's whole std::source_location,
// whose file tells which fill's code it is; so the fill's code shows which line runs without a
// word of its own about it. Only a viewer that shows the code ever reads them.
#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
// What std::source_location is made of, for a compiler whose library lacks it (clang 14, the
// style check's and the page's compiler, has no __builtin_source_location): the same calls, the same values.
struct SourcePlace {
    const char* file = "";
    std::uint_least32_t at = 0;
    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         std::uint_least32_t line = __builtin_LINE()) {
        return {file, line};
    }
    constexpr const char* file_name() const { return file; }  // NOLINT(readability-identifier-naming): the standard's
    constexpr std::uint_least32_t line() const { return at; }
};
#endif

struct CodePlace {
    std::uint_least32_t callLine = 0;  // the last call other than pace
    SourcePlace wait;                  // the last pace, where the fill waits
};

struct RunContext {
    WaitingPoints waiting;
    CodePlace place;
};

// The operations' defaulted argument: the caller's line, from std::source_location at the call.
// A constant of the call site, passed as a number in a register: unlike an address (a
// std::source_location itself) the compiler never keeps it in a register across the calls of a
// recursive level, so the level's frame does not grow for it.
struct CallSite {
    std::uint_least32_t line;
    // NOLINTNEXTLINE(google-explicit-constructor, hicpp-explicit-conversions): the default argument's `= {}`
    consteval CallSite(SourcePlace at = SourcePlace::current()) : line(at.line()) {}
};

// An attribute for the operations that take a CallSite: never cloned per constant argument. A
// clone per call line buys nothing (the line is only stored) and costs the fills the inlining of
// what the operation calls. The attribute is GCC's; clang (the style check's front end) has
// none and needs none.
#if defined(__clang__)
#define FESTO_NO_CLONE
#else
#define FESTO_NO_CLONE gnu::noclone
#endif

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one current run, set by the scheduler
extern RunContext* currentRun;

// An operation called by the fill: its caller's place.
inline void noteCall(CallSite at) { currentRun->place.callLine = at.line; }

// The marks, out of line: the counts are the common path.
void markWaiting(const WaitingPoints& waiting, Point p, bool on);

inline void pointWaits(Point p) {
    WaitingPoints& w = currentRun->waiting;
    if (++w.now > w.peak) w.peak = w.now;
    if (w.marking) markWaiting(w, p, true);
}

inline void pointLeaves(Point p) {
    WaitingPoints& w = currentRun->waiting;
    --w.now;
    if (w.marking) markWaiting(w, p, false);
}
