// png_writer.h - the screen as a 16-colour PNG file (internal to src/platform).
//
// Who calls it: graph.cpp, for the screenshot, at the final wait and at the program's ends;
// the benchmarks time encodePng alone.
#pragma once

#include <cstdio>
#include <string>

#include "framebuffer.h"

// Writes the screen as a 16-colour PNG with the default palette, atomically (a temporary file
// beside the target, then a rename). Returns "" on success, otherwise the reason.
std::string writePng(const Framebuffer& screen, const std::string& path);
// The PNG itself, written to an open stream; writePng's part between creating the temporary
// and flushing it. Returns "" on success, otherwise the reason.
std::string encodePng(const Framebuffer& screen, std::FILE* file);
// Whether a file can be created at path: "" if so, otherwise the reason. Leaves nothing behind.
std::string checkWritable(const std::string& path);
