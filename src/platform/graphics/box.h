// box.h - a box of pixels by its inclusive corners, the one box type of the platform.
//
// Who calls it: the framebuffer (its changed box), the composer (what a composition changed),
// the GIF recorder (a frame's rectangle), the viewer (a waiting band cut to the viewport).
//
// BoxSet: a few boxes that together hold every box added, for changes far apart (a race's four
// panels), so that what is composed and shown is what changed, not the box around all of it.
#pragma once

#include <algorithm>
#include <array>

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

// Boxes this near (or nearer) are one box of a BoxSet; the most boxes that it keeps apart.
inline constexpr int boxSetGap = 32;
inline constexpr int boxSetMost = 8;

struct BoxSet {
    std::array<PixelBox, boxSetMost> boxes{};
    int count = 0;
    bool empty() const { return count == 0; }
    const PixelBox* begin() const { return boxes.data(); }
    const PixelBox* end() const { return boxes.data() + count; }
    // The box around them all (empty for none).
    PixelBox bounds() const {
        PixelBox all;
        for (const PixelBox& box : *this) boxAdd(all, box);
        return all;
    }
};

// Adds `more` to the set: into a box that it comes near, which then takes in every other box
// that it now comes near; else apart, and with the set full, the two boxes (of the set's and
// `more`) whose joint box adds least are joined. An empty `more` changes nothing.
void boxAdd(BoxSet& set, const PixelBox& more);
