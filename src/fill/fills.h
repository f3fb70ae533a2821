// fills.h - the four boundary fills, each animated through pace().
//
// Each fills the 4-connected region around the seed (x, y), viewport coordinates, bounded by
// pixels in fillColour; the caller guarantees that the region is enclosed inside the active
// viewport. The seed is painted without being tested.
//
// Who calls them: the main sequence, one per panel, after activatePanel. They touch the screen
// and the keyboard through the engine's calls alone (fill_calls.h), whose plot and drawColumn
// also record each paint in the trace, and leave no container node behind. What they count,
// time and keep waiting goes into the running fill's record beneath those calls. fillRecursive
// and fillSpans nest once per pixel or span on a stack of their own (deep_stack.h), sized for the largest region the viewport can enclose; nesting
// deeper than that means the region is not enclosed, and the run ends with
// "Runtime error 202 at fillRecursive" (or fillSpans) rather than without end. No stack for
// them, like no node for the others, ends the run with exit code 203.
#pragma once

#include <array>
#include <cstdint>

void fillRecursive(std::int16_t x, std::int16_t y);  // depth first, pixel by pixel
void fillByQueue(std::int16_t x, std::int16_t y);    // breadth first, from a PointQueue
void fillByStack(std::int16_t x, std::int16_t y);    // newest first, from a PointStack
void fillSpans(std::int16_t x, std::int16_t y);      // recursive, vertical spans lineThickness wide

using FillFunction = void (*)(std::int16_t x, std::int16_t y);

// One fill of the demonstration and every word the program says about it: the panel it runs in
// (1 to 4), its code name, a short name for status lines, the function; then what it does in
// English, the panel's caption (code page 437 bytes, as drawn on the screen), the panel's colour
// (a palette index: frame, caption, figure and fill), the unit of its painted count in the status
// strip, what its waiting points are (the chart's words), then the strip's words: the caption's
// meaning in English, what its waiting marks show, and the colour of its name there (readable on
// the strip's black).
struct FillEntry {
    int panel;
    const char* name;       // "fillRecursive": the trace, the stats, the window title, the chart
    const char* shortName;  // "recursive": the status strip
    FillFunction fill;
    const char* description;     // "recursive, pixel by pixel (depth first)"
    const char* caption;         // "Rekurz\xA1v fest\x82s pontonk\x82nt"
    std::uint16_t colour;        // 4 (red)
    const char* paintedUnit;     // "px", or "spans" for the span fill
    const char* waitingWhat;     // "nesting depth": what the waiting count counts
    const char* captionMeaning;  // "recursive, pixel by pixel": the caption in English
    const char* waitingMeaning;  // "call chain": what its waiting marks are
    std::uint8_t stripColour;    // 12: the light variant of colour, or the nearest readable one
};

// The four fills in panel order: fillTable[i] runs in panel i + 1. The one list of the fills that
// the demonstration, the benchmarks and the tests share.
extern const std::array<FillEntry, 4> fillTable;

// The entry of panel 1 to 4.
inline const FillEntry& fillOfPanel(int panel) { return fillTable.at(static_cast<std::size_t>(panel - 1)); }
