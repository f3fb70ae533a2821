// textbook.h - the four fills as a textbook writes them: plain loops and calls over a buffer of
// palette indices, with no pacing, counting, clipping or trace, each painting the same pixels in
// the same order as the program's fill of the same panel.
//
// Who calls it: the side-by-side benchmarks, which time each of our fills against its textbook
// fill (ours/textbook) on a copy of the same panel; textbook.cpp checks, before timing, that
// both paint the same pixels in the same order. Each fill reports every paint to `paint` (a
// pixel, or a span's centre column, seed row and rows): the check records them, the timed runs
// pass noPaint, which the compiler removes.
//
// The buffer is the viewport's copy with the screen's own row length (framebufferPitch), so
// both read and write the same bytes at the same distances. The region is enclosed inside the
// viewport, as the program's fills require, so no read or write leaves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_screen.h"
#include "point.h"

struct Canvas {
    std::uint8_t* origin = nullptr;  // the viewport's top-left pixel
    std::ptrdiff_t pitch = 0;        // bytes from one row to the next
    std::uint8_t colour = 0;         // paint and boundary
    int thickness = 0;               // the span fill's band: columns, centred on its column

    std::uint8_t& at(int x, int y) const { return origin[y * pitch + x]; }
    bool fillable(int x, int y) const { return at(x, y) != colour; }
};

// A paint as the checks record it: a pixel (top = bottom = y), or a span drawn from (x, y)
// over rows top to bottom.
struct TextbookPaint {
    int x, y, top, bottom;
    bool operator==(const TextbookPaint&) const = default;
};

struct NoPaint {
    void operator()(int, int) const {}
    void operator()(int, int, int, int) const {}
};
constexpr NoPaint noPaint;

// Breadth first: a pixel is painted as it enters a ring of points in a std::vector, which
// doubles when full. `ring` keeps its memory from one call to the next, as a program that
// fills often would keep it.
template <class Paint>
void textbookQueueFill(const Canvas& c, Point seed, std::vector<Point>& ring, Paint paint) {
    if (ring.size() < 64) ring.resize(64);
    std::size_t head = 0, count = 0;
    const auto add = [&](int x, int y) {
        c.at(x, y) = c.colour;
        paint(x, y);
        if (count == ring.size()) {
            std::vector<Point> larger(ring.size() * 2);
            for (std::size_t i = 0; i < count; ++i) larger[i] = ring[(head + i) % ring.size()];
            ring.swap(larger);
            head = 0;
        }
        std::size_t tail = head + count;
        if (tail >= ring.size()) tail -= ring.size();
        ring[tail] = Point{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
        ++count;
    };
    add(seed.x, seed.y);
    while (count > 0) {
        const Point p = ring[head];
        if (++head == ring.size()) head = 0;
        --count;
        if (c.fillable(p.x - 1, p.y)) add(p.x - 1, p.y);
        if (c.fillable(p.x, p.y - 1)) add(p.x, p.y - 1);
        if (c.fillable(p.x + 1, p.y)) add(p.x + 1, p.y);
        if (c.fillable(p.x, p.y + 1)) add(p.x, p.y + 1);
    }
}

// Depth first from a std::vector used as a stack: a pixel is painted as it is pushed.
template <class Paint>
void textbookStackFill(const Canvas& c, Point seed, std::vector<Point>& stack, Paint paint) {
    stack.clear();
    const auto push = [&](int x, int y) {
        c.at(x, y) = c.colour;
        paint(x, y);
        stack.push_back(Point{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    };
    push(seed.x, seed.y);
    while (!stack.empty()) {
        const Point p = stack.back();
        stack.pop_back();
        if (c.fillable(p.x - 1, p.y)) push(p.x - 1, p.y);
        if (c.fillable(p.x, p.y - 1)) push(p.x, p.y - 1);
        if (c.fillable(p.x + 1, p.y)) push(p.x + 1, p.y);
        if (c.fillable(p.x, p.y + 1)) push(p.x, p.y + 1);
    }
}

// One call per painted pixel; the caller provides a stack deep enough (textbookRecursiveFill).
template <class Paint>
void textbookRecursiveFrom(const Canvas& c, int x, int y, Paint paint) {
    c.at(x, y) = c.colour;
    paint(x, y);
    if (c.fillable(x - 1, y)) textbookRecursiveFrom(c, x - 1, y, paint);
    if (c.fillable(x, y - 1)) textbookRecursiveFrom(c, x, y - 1, paint);
    if (c.fillable(x + 1, y)) textbookRecursiveFrom(c, x + 1, y, paint);
    if (c.fillable(x, y + 1)) textbookRecursiveFrom(c, x, y + 1, paint);
}

// One call per vertical span: scanned up and down from (x, y), drawn as a band, then the columns `thickness` to each side looked at row by row, left first.
template <class Paint>
void textbookSpansFrom(const Canvas& c, int x, int y, Paint paint) {
    int top = y, bottom = y;
    while (c.fillable(x, top - 1)) --top;
    while (c.fillable(x, bottom + 1)) ++bottom;
    // The band as a thick line from (x, top) to (x, bottom) draws it: `thickness` columns, or,
    // for a span of one row (a line of one point), `thickness` rows.
    const int half = c.thickness / 2;
    const int across = top == bottom ? 0 : half, along = top == bottom ? half : 0;
    for (int row = top - along; row <= bottom + along; ++row)
        for (int column = x - across; column <= x + across; ++column) c.at(column, row) = c.colour;
    paint(x, y, top, bottom);
    for (int row = top; row <= bottom; ++row) {
        if (c.fillable(x - c.thickness, row)) textbookSpansFrom(c, x - c.thickness, row, paint);
        if (c.fillable(x + c.thickness, row)) textbookSpansFrom(c, x + c.thickness, row, paint);
    }
}

// A panel's textbook fill, ready to run again and again: its own copy of the laid-out screen,
// the fill of that panel's entry in fillTable, its memory kept between runs.
struct TextbookPanel {
    int panel = 0;
    Point seed{};
    std::vector<std::uint8_t> pixels;  // the whole screen, framebufferPitch bytes a row
    Canvas canvas;                     // the panel's viewport in it
    std::vector<Point> store;          // the queue's ring or the stack
    std::size_t stackBytes = 0;        // the one large stack of the recursive fills
    std::string problem;               // why it cannot stand beside ours; empty when it can
};

// The copy of the panel and the check against our fill (one traced run of ours and one
// recorded run of the textbook's). The panel must be prepared (preparePanel) and active.
// Made once per panel and size.
TextbookPanel& prepareTextbook(ScreenSize size, const PanelRegion& region);
// One run from the unfilled figure; the recursive fills run on one large stack (the platform's
// runOnStack, as ours do). False when that stack cannot be had.
bool runTextbook(TextbookPanel& t);
// Puts back the pixels that the run changed (the same as ours, as the check found).
void restoreTextbook(TextbookPanel& t, const PanelRegion& region);
