// framebuffer.h - the screen as the platform layer holds it (internal to src/platform).
//
// One palette index per pixel, row by row, each row `pitch` bytes after the one before. The
// buffer remembers the box of pixels changed since the last present, so a back end converts
// and uploads only what changed; settleDirty (at every change of the viewport) puts that box
// by, with the boxes of earlier viewports, so that changes in panels far apart (a race's turns)
// stay apart.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "box.h"

struct Rgb {
    std::uint8_t r, g, b;
};

// The default 16-colour palette: 0 black, 1 blue, 2 green, 4 red, 14 yellow, 15 white, ...
const std::array<Rgb, 16>& defaultPalette();

// Bytes from one row to the next for a screen `width` pixels wide: whole 64-byte cache lines,
// an odd number of them. With an even number (7680 pixels are 120 lines) the same pixel of
// successive rows falls into a fraction of the cache's sets, and a column of a few hundred
// rows, as the span fill scans and paints it, no longer fits the first-level cache.
constexpr std::size_t framebufferPitch(int width) {
    const std::size_t lines = (static_cast<std::size_t>(width) + 63) / 64;
    return (lines % 2 != 0 ? lines : lines + 1) * 64;
}

struct Framebuffer {
    int width = 0, height = 0;
    std::size_t pitch = 0;             // framebufferPitch(width); the bytes past the width stay 0
    std::vector<std::uint8_t> pixels;  // pitch * height bytes
    // Changed box since the last present or settleDirty, inclusive; empty when dirty.x1 > dirty.x2.
    PixelBox dirty;
    // Counts changes, so that a picture already saved is not saved again unchanged.
    std::uint64_t version = 0;
    // The changed boxes put by (settleDirty) since the last present; after the fields that a
    // pixel's change touches, which stay together in one cache line.
    BoxSet settled;

    void resize(int w, int h) {
        resize(w, h, [](std::vector<std::uint8_t>& bytes, std::size_t n) { bytes.assign(n, 0); });
    }
    // resize, with the pixels made zero by zero(pixels, n) (zeroFill: a few MiB at a time).
    template <class ZeroFill>
    void resize(int w, int h, ZeroFill zero) {
        width = w;
        height = h;
        pitch = framebufferPitch(w);
        zero(pixels, pitch * static_cast<std::size_t>(h));
        markAll();
    }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint8_t at(int x, int y) const { return pixels[index(x, y)]; }
    // The first pixel of row y; the row's `width` pixels follow it.
    const std::uint8_t* row(int y) const { return &pixels[index(0, y)]; }
    // The caller has clipped (x, y) to the screen.
    void set(int x, int y, std::uint8_t colour) {
        std::uint8_t& p = pixels[index(x, y)];
        if (p == colour) return;
        p = colour;
        ++version;
        markDirty(x, y, x, y);
    }
    // set(x, y, colour) on every pixel of the box x1..x2, y1..y2 (inclusive), which the caller
    // has clipped to the screen; an empty box changes nothing. One pass over the rows of each
    // strip of up to 64 columns, without a branch per pixel: for the straight lines of the span
    // fill, whose boxes are 3 columns wide.
    void fillBox(int x1, int y1, int x2, int y2, std::uint8_t colour) {
        for (int left = x1; left <= x2; left += 64) fillStrip(left, y1, std::min(x2, left + 63), y2, colour);
    }
    bool isDirty() const { return dirty.x1 <= dirty.x2 || !settled.empty(); }
    void markAll() {
        dirty.x1 = 0, dirty.y1 = 0, dirty.x2 = width - 1, dirty.y2 = height - 1;
        settled = {};
        ++version;
    }
    // At every quiet wait of the headless back end: a few stores, the boxes past the count unread.
    void markClean() {
        dirty.x1 = 0, dirty.y1 = 0, dirty.x2 = -1, dirty.y2 = -1;
        settled.count = 0;
    }
    // The changed box is put by: what changes from now on starts a box of its own.
    void settleDirty() {
        if (dirty.empty()) return;
        boxAdd(settled, dirty);
        dirty = {};
    }
    // Every box changed since the last present.
    BoxSet dirtyParts() const {
        BoxSet parts = settled;
        boxAdd(parts, dirty);
        return parts;
    }

private:
    // fillBox on at most 64 columns: bit i of a mask records a change in column x1 + i. The
    // span fill's bands (3 columns) and single columns get loops of a fixed width, unrolled.
    void fillStrip(int x1, int y1, int x2, int y2, std::uint8_t colour) {
        switch (x2 - x1 + 1) {
            case 1: return fillStripOf<1>(x1, y1, y2, colour);
            case 3: return fillStripOf<3>(x1, y1, y2, colour);
            default: return fillStripOf<0>(x1, y1, y2, colour, x2 - x1 + 1);
        }
    }
    // Fixed 0 means `columns` wide. The first and the last row that change are found by
    // comparing alone; the rows between them are painted, their changes counted, without a
    // branch per row (rows outside them are in the colour already and stay as they are).
    template <int fixed>
    void fillStripOf(int x1, int y1, int y2, std::uint8_t colour, int columns = fixed) {
        if constexpr (fixed != 0) columns = fixed;
        // Locals, and version is added to once: the stores to the rows, bytes, might otherwise
        // change pitch or version for all the compiler knows, to be read again on every row.
        const std::size_t stride = pitch;
        auto changesIn = [colour, columns](const std::uint8_t* row) {
            std::uint64_t changes = 0;
            for (int i = 0; i < columns; ++i) changes |= static_cast<std::uint64_t>(row[i] != colour) << i;
            return changes;
        };
        std::uint8_t* row = &pixels[index(x1, y1)];
        int top = y1;
        while (top <= y2 && changesIn(row) == 0) ++top, row += stride;
        if (top > y2) return;
        int bottom = y2;
        for (const std::uint8_t* last = &pixels[index(x1, y2)]; changesIn(last) == 0; last -= stride) --bottom;
        // The changes counted per column (a fixed width keeps the counts in registers): which
        // columns changed and how many pixels, from the counts once the rows are painted.
        std::array<std::uint32_t, fixed != 0 ? fixed : 64> changesOf{};
        for (int y = top; y <= bottom; ++y, row += stride)
            for (int i = 0; i < columns; ++i) {
                changesOf[static_cast<std::size_t>(i)] += row[i] != colour;
                row[i] = colour;
            }
        std::uint64_t changedColumns = 0, changedPixels = 0;
        for (int i = 0; i < columns; ++i) {
            changedColumns |= static_cast<std::uint64_t>(changesOf[static_cast<std::size_t>(i)] != 0) << i;
            changedPixels += changesOf[static_cast<std::size_t>(i)];
        }
        version += changedPixels;
        markDirty(x1 + std::countr_zero(changedColumns), top, x1 + 63 - std::countl_zero(changedColumns), bottom);
    }
    // Grows the changed box to take in the (non-empty) box x1..x2, y1..y2.
    void markDirty(int x1, int y1, int x2, int y2) {
        if (dirty.empty()) {
            dirty.x1 = x1, dirty.y1 = y1, dirty.x2 = x2, dirty.y2 = y2;
            return;
        }
        dirty.x1 = std::min(dirty.x1, x1);
        dirty.x2 = std::max(dirty.x2, x2);
        dirty.y1 = std::min(dirty.y1, y1);
        dirty.y2 = std::max(dirty.y2, y2);
    }
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x); }
};
