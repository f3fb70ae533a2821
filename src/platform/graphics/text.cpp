// text.cpp - text in the 8x8 code page 437 font at size 1.
//
// Centred text of n characters starts at x - (4n - 1); text is cut pixel by pixel at the
// viewport like every other drawing.
#include <cstring>

#include "font.h"
#include "graphics_state.h"

namespace {
constexpr int glyphSize = 8;

int startX(int x, int width, int justify) {
    switch (justify) {
        case CENTER_TEXT: return x - (width / 2 - 1);
        case RIGHT_TEXT: return x - width + 1;
        default: return x;
    }
}

int startY(int y, int justify) {
    switch (justify) {
        case TOP_TEXT: return y;
        case 1: return y - (glyphSize / 2 - 1);  // centred vertically
        default: return y - glyphSize + 1;       // bottom
    }
}
}  // namespace

void settextjustify(int horizontal, int vertical) {
    requireGraphics();
    GraphicsState& s = graphicsState();
    if (horizontal < 0 || horizontal > 2 || vertical < 0 || vertical > 2) {
        s.result = -11;
        return;
    }
    s.textHorizontal = horizontal;
    s.textVertical = vertical;
}

int textheight(const char* /*text*/) {
    requireGraphics();
    return glyphSize;
}

int textwidth(const char* text) {
    requireGraphics();
    return glyphSize * static_cast<int>(std::strlen(text));
}

void outtextxy(int x, int y, const char* text) {
    requireGraphics();
    GraphicsState& s = graphicsState();
    const int n = static_cast<int>(std::strlen(text));
    const int left = startX(x, glyphSize * n, s.textHorizontal), top = startY(y, s.textVertical);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* glyph = font8x8[static_cast<unsigned char>(text[i])];
        for (int row = 0; row < glyphSize; ++row)
            for (int col = 0; col < glyphSize; ++col)
                if (glyph[row] & (0x80 >> col)) plotClipped(s, left + i * glyphSize + col, top + row, s.colour);
    }
}
