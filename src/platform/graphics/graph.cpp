// graph.cpp - screen state, viewport, colours, single pixels.
//
// Opening and closing (initgraph, closegraph) are the back end's (backends/display.cpp): this
// file keeps the state that they reset and the drawing calls read.
#include <cstdio>
#include <cstdlib>

#include "graphics_state.h"
#include "never_destroyed.h"
#include "program_end.h"

namespace {
// Never destroyed, so that a drawing call made while the process exits (Xlib's own exit(1) from
// inside the window back end) still finds its screen.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one screen, read in place by every pixel call
NeverDestroyed<GraphicsState> theGraphics;

constexpr int grError = -11;
}  // namespace

GraphicsState& graphicsState() { return theGraphics.value; }

const std::array<Rgb, 16>& defaultPalette() {
    static constexpr std::array<Rgb, 16> palette{{
        {0x00, 0x00, 0x00},
        {0x00, 0x00, 0xAA},
        {0x00, 0xAA, 0x00},
        {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00},
        {0xAA, 0x00, 0xAA},
        {0xAA, 0x55, 0x00},
        {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55},
        {0x55, 0x55, 0xFF},
        {0x55, 0xFF, 0x55},
        {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55},
        {0xFF, 0x55, 0xFF},
        {0xFF, 0xFF, 0x55},
        {0xFF, 0xFF, 0xFF},
    }};
    return palette;
}

void reportGraphicsNotOpen() {
    std::fflush(stdout);
    std::fputs("BGI Error: Graphics not initialized (use InitGraph)\n", stderr);
}

namespace {
// The end of a graphics call with graphics not open: cold and without return, so that the
// check inlined into every pixel read keeps nothing in the caller's frame for it.
[[noreturn, gnu::cold]] void graphicsNotOpen() {
    reportGraphicsNotOpen();
    std::exit(exitNoGraphics);
}
}  // namespace

void requireGraphics() {
    if (!theGraphics.value.open) graphicsNotOpen();
}

int graphresult() {
    const int r = theGraphics.value.result;
    theGraphics.value.result = grOk;
    return r;
}

void setbkcolor(int colour) {
    requireGraphics();
    theGraphics.value.background = colour & 15;
}

void cleardevice() {
    requireGraphics();
    Framebuffer& screen = theGraphics.value.screen;
    // Row by row: the bytes past each row's end stay 0, as in every framebuffer.
    for (int y = 0; y < screen.height; ++y)
        std::fill_n(&screen.pixels[static_cast<std::size_t>(y) * screen.pitch], screen.width,
                    static_cast<std::uint8_t>(theGraphics.value.background));
    screen.markAll();
    theGraphics.value.currentX = theGraphics.value.currentY = 0;
}

int getmaxx() {
    requireGraphics();
    return theGraphics.value.screen.width - 1;
}

int getmaxy() {
    requireGraphics();
    return theGraphics.value.screen.height - 1;
}

void setcolor(int colour) {
    requireGraphics();
    theGraphics.value.colour = colour & 15;
}

int getcolor() {
    requireGraphics();
    return theGraphics.value.colour;
}

void setlinestyle(int linestyle, unsigned upattern, int thickness) {
    requireGraphics();
    if (linestyle < 0 || linestyle > 4 || (thickness != 1 && thickness != 3)) {
        theGraphics.value.result = grError;
        return;
    }
    theGraphics.value.lineSettings = LineSettingsType{linestyle, upattern, thickness};
}

void getlinesettings(LineSettingsType& settings) {
    requireGraphics();
    settings = theGraphics.value.lineSettings;
}

void setviewport(int x1, int y1, int x2, int y2, int clip) {
    requireGraphics();
    if (x1 < 0 || y1 < 0 || x2 >= theGraphics.value.screen.width || y2 >= theGraphics.value.screen.height || x1 > x2 ||
        y1 > y2) {
        theGraphics.value.result = grError;
        return;
    }
    theGraphics.value.viewLeft = x1, theGraphics.value.viewTop = y1, theGraphics.value.viewRight = x2,
    theGraphics.value.viewBottom = y2;
    theGraphics.value.clip = clip != 0;
    theGraphics.value.screen.settleDirty();  // a race's panels change by turns: their boxes stay apart
    theGraphics.value.currentX = theGraphics.value.currentY = 0;
}

void getviewsettings(ViewPortType& viewport) {
    requireGraphics();
    viewport = ViewPortType{theGraphics.value.viewLeft, theGraphics.value.viewTop, theGraphics.value.viewRight,
                            theGraphics.value.viewBottom, theGraphics.value.clip ? 1 : 0};
}

// putpixel and getpixel, the calls that the fills make for every pixel, are inlined into their
// callers at link time (GCC's link-time inliner honours always_inline across translation units,
// which the attribute's warning does not know of).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] void putpixel(int x, int y, int colour) {
    // plotClipped's bounds look at graphics being open (GraphicsState::openWidth), with the
    // viewport's clip before them: a viewport always lies on the screen.
    plotClipped(theGraphics.value, x, y, colour);
}

[[gnu::always_inline]] unsigned getpixel(int x, int y) {
    // Unsigned, a position left of or above the screen is as far out as one beyond it: one
    // comparison per axis, for the call that the fills make four times per pixel. The width is
    // 0 while graphics is closed (GraphicsState::openWidth), so the bounds look at that too.
    // Everything is read before the test, so that a loop of calls (the span fill's scans) reads
    // it once rather than on every call.
    const auto sx = static_cast<unsigned>(theGraphics.value.viewLeft + x),
               sy = static_cast<unsigned>(theGraphics.value.viewTop + y);
    const auto width = static_cast<unsigned>(theGraphics.value.openWidth),
               height = static_cast<unsigned>(theGraphics.value.screen.height);
    const std::size_t pitch = theGraphics.value.screen.pitch;
    const std::uint8_t* pixels = theGraphics.value.screen.pixels.data();
    if (sx >= width || sy >= height) [[unlikely]] {
        requireGraphics();
        return 0;
    }
    return pixels[sy * pitch + sx];
}
#pragma GCC diagnostic pop
