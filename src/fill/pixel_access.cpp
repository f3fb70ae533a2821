// pixel_access.cpp - plot, isFillable, drawColumn and pace over the graphics surface.
#include "pixel_access.h"

#include "graph.h"
#include "runtime.h"

std::uint16_t fillColour = 0;
std::int16_t lineThickness = 0;
std::int16_t paceDelay = 0;
PixelCounts pixelCounts;

namespace {
constexpr std::uint8_t spaceKey = 32;
constexpr std::uint8_t plusKey = 43;
constexpr std::uint8_t minusKey = 45;
constexpr unsigned keyReadMs = 100;
}  // namespace

void plot(std::int16_t x, std::int16_t y) {
    ++pixelCounts.plots;
    putpixel(x, y, fillColour);
}

bool isFillable(std::int16_t x, std::int16_t y) {
    ++pixelCounts.fillableTests;
    return getpixel(x, y) != static_cast<unsigned>(fillColour);
}

void drawColumn(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    ++pixelCounts.columns;
    line(x1, y1, x2, y2);
}

void pace(std::uint16_t ms) {
    ++pixelCounts.paces;
    // Every call sets paceDelay anew, so "+" and "-" below have no lasting effect on timing.
    paceDelay = static_cast<std::int16_t>(ms);
    delayMs(ms);
    if (!keyPressed()) return;
    std::uint8_t key = 0;
    do {
        // With no key waiting, this read holds the fill until the next key press: the pause.
        key = readKey();
        delayMs(keyReadMs);
        if (key == plusKey && paceDelay > 1) --paceDelay;
        if (key == minusKey) paceDelay = static_cast<std::int16_t>(paceDelay + 1);
    } while (key == spaceKey);
}
