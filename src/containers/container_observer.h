// container_observer.h - what the point containers tell of their operations, to whoever watches
// them: the line each operation was called from, and each point that enters or leaves.
//
// Who calls it: the point stack and the point queue, at every operation; the one who runs them
// (the fill engine), who points containerObserver at a record of its own and reads it. With the
// slot empty (a program of the containers alone) the operations tell nothing.
//
// Each operation takes its caller's place as a defaulted argument (CallSite), so the code that
// calls it passes nothing for it and the observer learns which line runs.
#pragma once

#include <cstdint>
#if __has_include(<source_location>)
#include <source_location>
#endif

#include "point.h"

// Where the caller is in its own source: std::source_location, taken where a defaulted argument
// is evaluated, at the call.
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

// What the observer keeps. The one who watches may count other points in it too.
struct ContainerObserver {
    std::uint_least32_t callLine = 0;                // the line that called the last operation
    long now = 0;                                    // points waiting now
    long peak = 0;                                   // the most that waited at once
    void (*moved)(Point p, bool entered) = nullptr;  // told of each point that enters or leaves, when set
    // Told of each operation by its name as it begins (callLine already set), when set: the
    // watcher may hold the caller there.
    void (*called)(const char* operation) = nullptr;
    // The first node of the container the last operation that changed it worked on (the next to
    // leave), through the caller's own container: read while that container lives.
    PointNode* const* held = nullptr;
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

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one slot, set by the watcher
extern ContainerObserver* containerObserver;  // null: nobody watches

// The operation `name` was called from `at`, on the container whose first node is `*held` (null:
// one the operation does not change).
inline void observeCall(CallSite at, const char* name, PointNode* const* held = nullptr) {
    ContainerObserver* o = containerObserver;
    if (o == nullptr) return;
    o->callLine = at.line;
    if (held != nullptr) o->held = held;
    if (o->called) o->called(name);
}

// A point enters a container, or leaves it.
inline void observeEntry(Point p) {
    ContainerObserver* o = containerObserver;
    if (o == nullptr) return;
    if (++o->now > o->peak) o->peak = o->now;
    if (o->moved) o->moved(p, true);
}

inline void observeExit(Point p) {
    ContainerObserver* o = containerObserver;
    if (o == nullptr) return;
    --o->now;
    if (o->moved) o->moved(p, false);
}
