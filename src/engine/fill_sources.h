// fill_sources.h - the fills' source files, their text embedded in the program as it is built.
//
// Who calls it: the code view (code_view.h), which shows the running fill's file beside the
// screen; a test that compares each text with the file. The table is generated at build time
// (cmake/embed_sources.cmake) from every src/fill/fill_*.cpp but the fill table, the same files
// that are compiled, so the text cannot drift from the code.
#pragma once

#include <span>
#include <string_view>

struct EmbeddedFile {
    std::string_view name;  // the file's name without its folder: "fill_recursive.cpp"
    std::string_view text;  // the whole file, byte for byte
};

std::span<const EmbeddedFile> fillSourceFiles();
