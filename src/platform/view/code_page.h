// code_page.h - code page 437 text, the screen's and the strip's, as UTF-8 for a window title.
//
// Who calls it: the composer, for the window title that the program hands in code page 437.
#pragma once

#include <string>
#include <string_view>

// Each byte of `cp437` as its character in UTF-8; bytes below 0x80 stay as they are.
std::string utf8FromCp437(std::string_view cp437);
