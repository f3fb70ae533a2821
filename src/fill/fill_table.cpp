// fill_table.cpp - the four fills of the demonstration, in panel order, with their words: the
// one place that names a fill, its caption and its colour. On the strip the queue's name is in
// light cyan: blue and light blue are too dark on black to read (a contrast under 4.5:1).
#include "fills.h"

const std::array<FillEntry, 4> fillTable{{
    {1, "fillRecursive", "recursive", fillRecursive, "recursive, pixel by pixel (depth first)",
     "Rekurz\xA1v fest\x82s pontonk\x82nt", 4, "px", "nesting depth", "recursive, pixel by pixel", "call chain", 12},
    {2, "fillByQueue", "queue", fillByQueue, "pixel by pixel from a queue (breadth first)",
     "Sort alkalmaz\xA2 fest\x82s pontonk\x82nt", 1, "px", "queue size", "pixel by pixel, with a queue", "queue", 11},
    {3, "fillByStack", "stack", fillByStack, "pixel by pixel from a stack",
     "Vermet alkalmaz\xA2 fest\x82s pontonk\x82nt", 2, "px", "stack size", "pixel by pixel, with a stack", "stack", 10},
    {4, "fillSpans", "spans", fillSpans, "recursive, by vertical spans 3 pixels wide",
     "Rekurz\xA1v fest\x82s szakaszonk\x82nt", 14, "spans", "open spans", "recursive, span by span", "open spans", 15},
}};
