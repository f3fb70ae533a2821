// png_writer.h - the screen as a 16-colour PNG file (internal to src/platform).
//
// Who calls it: display.cpp, for the screenshot, at the final wait and at the program's ends;
// the benchmarks time it on a file in memory.
#pragma once

#include <string>

#include "framebuffer.h"

// Writes the screen as a 16-colour PNG with the default palette into output `id` (see
// outputOpen), from its start, and commits it. "" or the output's failure line.
std::string writePng(const Framebuffer& screen, int id);
