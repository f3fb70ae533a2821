// graphics_state.h - the screen and the drawing state, shared by the platform's own files
// (internal).
//
// graph.cpp owns it; raster.cpp (lines, arcs) and text.cpp draw into it; the view reads the
// viewport and the back ends' display.cpp opens and closes it. It knows nothing of how the
// screen is shown: that is the back end's record (backend_state.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "framebuffer.h"
#include "graph.h"

// What initgraph sets and the drawing calls change: colours, viewport, position, styles. Its
// defaults are the state just after initgraph (the viewport then spans the whole screen).
struct DrawingState {
    int colour = 15;
    int background = 0;
    int viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
    bool clip = true;
    int currentX = 0, currentY = 0;  // viewport-relative
    LineSettingsType lineSettings{0, 0xFFFF, 1};
    int textHorizontal = LEFT_TEXT, textVertical = TOP_TEXT;
};

// The drawing state is a base, so the drawing calls read its fields directly (g.colour) and
// initgraph resets it whole from these defaults.
struct GraphicsState : DrawingState {
    Framebuffer screen;
    bool open = false;
    int result = grOk;
    // The screen's width while graphics is open, else 0 (set with open): the pixel calls' bounds
    // then answer for the open flag too, which only a pixel out of bounds looks at.
    int openWidth = 0;
};

// Graphics opened on its screen, or closed: open and openWidth together.
inline void setGraphicsOpen(GraphicsState& g, bool open) {
    g.open = open;
    g.openWidth = open ? g.screen.width : 0;
}

GraphicsState& graphicsState();

// Ends the program with the classic message unless graphics is open.
void requireGraphics();
// The classic line of a display that is not there: "BGI Error: Graphics not initialized (use
// InitGraph)" on standard error (after what standard output holds). requireGraphics's end, and
// the window back end's when its display goes away.
void reportGraphicsNotOpen();

// Sets one viewport-relative pixel, clipped to the screen and the viewport (when clipping is on);
// with graphics closed, ends the program as requireGraphics does (the screen's bounds look at it:
// openWidth). Unsigned, a position left of or above the screen (the viewport) is as far out as
// one beyond it: one comparison per axis and box. The viewport is never empty (setviewport
// refuses one whose corners are swapped).
[[gnu::always_inline]] inline void plotClipped(GraphicsState& g, int x, int y, int colour) {
    const int sx = g.viewLeft + x, sy = g.viewTop + y;
    if (static_cast<unsigned>(sx) >= static_cast<unsigned>(g.openWidth) ||
        static_cast<unsigned>(sy) >= static_cast<unsigned>(g.screen.height)) {
        requireGraphics();
        return;
    }
    if (g.clip && (static_cast<unsigned>(x) > static_cast<unsigned>(g.viewRight - g.viewLeft) ||
                   static_cast<unsigned>(y) > static_cast<unsigned>(g.viewBottom - g.viewTop)))
        return;
    g.screen.set(sx, sy, static_cast<std::uint8_t>(colour & 15));
}

// Sets every pixel of the viewport-relative box x1..x2, y1..y2 (inclusive) that plotClipped
// would set, in one pass: the box cut to the viewport (when clipping is on) and the screen.
inline void fillClipped(GraphicsState& g, int x1, int y1, int x2, int y2, int colour) {
    int left = g.viewLeft + x1, top = g.viewTop + y1, right = g.viewLeft + x2, bottom = g.viewTop + y2;
    if (g.clip) {
        left = std::max(left, g.viewLeft), right = std::min(right, g.viewRight);
        top = std::max(top, g.viewTop), bottom = std::min(bottom, g.viewBottom);
    }
    left = std::max(left, 0), right = std::min(right, g.screen.width - 1);
    top = std::max(top, 0), bottom = std::min(bottom, g.screen.height - 1);
    g.screen.fillBox(left, top, right, bottom, static_cast<std::uint8_t>(colour & 15));
}
