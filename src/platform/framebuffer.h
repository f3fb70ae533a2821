// framebuffer.h - the screen as the platform layer holds it (internal to src/platform).
//
// One palette index per pixel, row by row. The buffer remembers the box of pixels changed
// since the last present, so a back end converts and uploads only what changed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

struct Rgb {
    std::uint8_t r, g, b;
};

// The default 16-colour palette: 0 black, 1 blue, 2 green, 4 red, 14 yellow, 15 white, ...
const std::array<Rgb, 16>& defaultPalette();

struct Framebuffer {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    // Changed box since the last present, inclusive; empty when dirtyX1 > dirtyX2.
    int dirtyX1 = 0, dirtyY1 = 0, dirtyX2 = -1, dirtyY2 = -1;
    // Counts changes, so that a picture already saved is not saved again unchanged.
    std::uint64_t version = 0;

    void resize(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        markAll();
    }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint8_t at(int x, int y) const { return pixels[index(x, y)]; }
    // The caller has clipped (x, y) to the screen.
    void set(int x, int y, std::uint8_t colour) {
        std::uint8_t& p = pixels[index(x, y)];
        if (p == colour) return;
        p = colour;
        ++version;
        if (!isDirty()) {
            dirtyX1 = dirtyX2 = x;
            dirtyY1 = dirtyY2 = y;
        } else {
            dirtyX1 = std::min(dirtyX1, x);
            dirtyX2 = std::max(dirtyX2, x);
            dirtyY1 = std::min(dirtyY1, y);
            dirtyY2 = std::max(dirtyY2, y);
        }
    }
    bool isDirty() const { return dirtyX1 <= dirtyX2; }
    void markAll() {
        dirtyX1 = 0, dirtyY1 = 0, dirtyX2 = width - 1, dirtyY2 = height - 1;
        ++version;
    }
    void markClean() { dirtyX1 = 0, dirtyY1 = 0, dirtyX2 = -1, dirtyY2 = -1; }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};
