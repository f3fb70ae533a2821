// font.h - the 8x8 glyphs of code page 437 (internal to src/platform).
//
// Generated at build time from a Debian console font (tools/psf2cpp.cpp); text.cpp draws with it.
#pragma once

#include <cstdint>

// font8x8[code][row], bit 7 the leftmost pixel.
extern const std::uint8_t font8x8[256][8];
