// pointer.h - the mouse, for the scene editor.
//
// Who calls it: the scene editor (src/app/editor.cpp), and the key script's pointer events.
//
// Coordinates are the logical screen's pixels, whatever the window's scale; a pointer over the
// window's bars or dragged out of it gives a point just off the screen (-1, or the width or
// height). Buttons: 1 left, 2 middle, 3 right. The headless back end has no mouse: its key
// script can name pointer events. While nobody reads them, at most maxPointerEvents wait and
// later ones are dropped.
#pragma once

#include <cstddef>

enum class PointerAction { press, release, move };
struct PointerEvent {
    PointerAction action = PointerAction::move;
    int button = 0;  // press and release: 1 to 3; move: 0
    int x = 0, y = 0;
    bool shift = false;  // Shift was held (press and release)
    bool operator==(const PointerEvent&) const = default;
};
constexpr std::size_t maxPointerEvents = 4096;
// Takes the next pointer event into `event`; false when none is waiting. Never waits.
bool pointerEvent(PointerEvent& event);
