// box.h - a box of pixels by its inclusive corners, the one box type of the platform.
//
// Who calls it: the framebuffer (its changed box), the composer (what a composition changed),
// the GIF recorder (a frame's rectangle), the viewer (a waiting band cut to the viewport).
#pragma once

#include <algorithm>

// Pixels x1..x2, y1..y2, inclusive; empty when x1 > x2 or y1 > y2.
struct PixelBox {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool empty() const { return x1 > x2 || y1 > y2; }
    bool operator==(const PixelBox&) const = default;
};

// Grows `box` to hold `more` too; an empty `more` changes nothing.
inline void boxAdd(PixelBox& box, const PixelBox& more) {
    if (more.empty()) return;
    if (box.empty()) {
        box = more;
        return;
    }
    box = {std::min(box.x1, more.x1), std::min(box.y1, more.y1), std::max(box.x2, more.x2), std::max(box.y2, more.y2)};
}
