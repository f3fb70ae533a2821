/*
 * Draws an open-mouthed outline scaled to a panel's width and height: an elliptical arc, then two
 * lines from one shared point beside its centre, with the geometry rounded to whole pixels before
 * any shift.
 */
#include "figure.h"

#include <cmath>

#include "graph.h"
#include "rounding.h"

FigureGeometry figureGeometry(std::uint16_t width, std::uint16_t height) {
    FigureGeometry g{};
    // Ties go to the even pixel: width 317 gives 158.5, so 158.
    g.cx = roundHalfEven(width * 0.5L);
    g.cy = roundHalfEven(height * 0.5L);
    g.rx = static_cast<std::uint16_t>(roundHalfEven(width * 0.2L));
    g.ry = static_cast<std::uint16_t>(roundHalfEven(height * 0.1L));
    // Uses the already rounded radii, so rounding happens twice.
    g.dx = roundHalfEven(g.rx * cosl(mouthAngle));
    g.dy = roundHalfEven(g.ry * sinl(mouthAngle));
    return g;
}

void drawFigure(std::uint16_t width, std::uint16_t height) { drawFigureShifted(width, height, 0, 0); }

void drawFigureShifted(std::uint16_t width, std::uint16_t height, int shiftX, int shiftY) {
    FigureGeometry g = figureGeometry(width, height);
    g.cx = static_cast<std::int16_t>(g.cx + shiftX);
    g.cy = static_cast<std::int16_t>(g.cy + shiftY);
    ellipse(g.cx, g.cy, 60, 300, g.rx, g.ry);
    moveto(g.cx + 1, g.cy);
    linerel(g.dx, g.dy);
    // linerel left the current position at the first line's end.
    moveto(g.cx + 1, g.cy);
    // The upper line's angle is the negative one: the same cosine, the exact negative sine.
    linerel(roundHalfEven(g.rx * cosl(-mouthAngle)), roundHalfEven(g.ry * sinl(-mouthAngle)));
}
