// png_codec.h - the screen as a 16-colour PNG file (internal to src/platform); the pictures
// of the program above it go through png_image.h, served by the same module.
//
// Who calls it: display.cpp, for the screenshot, at the final wait and at the program's ends;
// the benchmarks time it on a file in memory.
#pragma once

#include <string>

#include "framebuffer.h"
#include "png_image.h"

// Writes the screen as a 16-colour PNG with the default palette into output `id` (see
// outputOpen), from its start, and commits it. "" or the output's failure line. The image is
// palette-indexed at 4 bits per pixel, so its pixel values are the screen's palette indices.
std::string writePng(const Framebuffer& screen, int id);
