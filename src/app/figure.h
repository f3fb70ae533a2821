// figure.h - the shape that every fill paints: a 240-degree elliptic arc open to the right,
// closed by two straight lines that meet one pixel right of the centre (a round body with a
// wedge-shaped mouth).
//
// Who calls it: setupScreen, once per panel, after the panel's frame and title. The main
// sequence seeds each fill at (cx - 2, cy - 2), which the outline encloses at every screen
// size the program accepts.
#pragma once

#include <cstdint>

// The figure's measures for a frame whose far corner is (width, height), viewport coordinates.
struct FigureGeometry {
    std::int16_t cx, cy;   // centre: width * 0.5, height * 0.5, rounded
    std::uint16_t rx, ry;  // radii: width * 0.2, height * 0.1, rounded
    std::int16_t dx, dy;   // the lower mouth line goes by (dx, dy), the upper by (dx, -dy)
};

// The mouth lines' angle: 60 degrees in radians as the 64-bit-significand value nearest to
// pi/3. It lies a hair below pi/3, so its cosine is a hair above one half and an odd rx
// gives dx = (rx + 1) / 2.
constexpr long double mouthAngle = 1.047197551196597746L;

FigureGeometry figureGeometry(std::uint16_t width, std::uint16_t height);

// Draws the figure in the current colour, line style and viewport; leaves the current
// position at the end of the upper mouth line.
void drawFigure(std::uint16_t width, std::uint16_t height);
// The same figure with its centre moved by (shiftX, shiftY): another panel's figure, pixel for
// pixel, placed around this panel's centre.
void drawFigureShifted(std::uint16_t width, std::uint16_t height, int shiftX, int shiftY);
