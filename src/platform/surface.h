// surface.h - the graphics state shared by the platform's own files (internal).
//
// graph.cpp owns it; raster.cpp (lines, arcs), text.cpp and runtime.cpp draw into or read it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "framebuffer.h"
#include "graph.h"
#include "presenter.h"

struct Surface {
    ScreenOptions options;
    Framebuffer screen;
    KeyBuffer keys;
    std::unique_ptr<Presenter> presenter;
    VirtualClock* virtualClock = nullptr;  // presenter->virtualClock(), asked once at initgraph
    bool open = false;
    int result = grOk;

    int colour = 15;
    int background = 0;
    int viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
    bool clip = true;
    int currentX = 0, currentY = 0;  // viewport-relative
    LineSettingsType lineSettings{0, 0xFFFF, 1};
    int textHorizontal = LEFT_TEXT, textVertical = TOP_TEXT;
    bool screenshotSaved = false;  // the screenshot holds screen.version savedVersion
    std::uint64_t savedVersion = 0;
};

Surface& surface();

// Ends the program with the classic message unless graphics is open.
void requireGraphics();

// Sets one viewport-relative pixel, clipped to the viewport (when clipping is on) and the screen.
inline void plotClipped(Surface& s, int x, int y, int colour) {
    const int sx = s.viewLeft + x, sy = s.viewTop + y;
    if (s.clip && (sx < s.viewLeft || sx > s.viewRight || sy < s.viewTop || sy > s.viewBottom)) return;
    if (!s.screen.contains(sx, sy)) return;
    s.screen.set(sx, sy, static_cast<std::uint8_t>(colour & 15));
}

// Sets every pixel of the viewport-relative box x1..x2, y1..y2 (inclusive) that plotClipped
// would set, in one pass: the box cut to the viewport (when clipping is on) and the screen.
inline void fillClipped(Surface& s, int x1, int y1, int x2, int y2, int colour) {
    int left = s.viewLeft + x1, top = s.viewTop + y1, right = s.viewLeft + x2, bottom = s.viewTop + y2;
    if (s.clip) {
        left = std::max(left, s.viewLeft), right = std::min(right, s.viewRight);
        top = std::max(top, s.viewTop), bottom = std::min(bottom, s.viewBottom);
    }
    left = std::max(left, 0), right = std::min(right, s.screen.width - 1);
    top = std::max(top, 0), bottom = std::min(bottom, s.screen.height - 1);
    s.screen.fillBox(left, top, right, bottom, static_cast<std::uint8_t>(colour & 15));
}

// Writes the screenshot if one was asked for and the screen changed since it was last
// written; "" or the reason it failed.
std::string writeRequestedScreenshot();
// Closes the back end and forgets the screen.
void shutDownSurface();
