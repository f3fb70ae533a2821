// fill_table.cpp - the four fills of the demonstration, in panel order, with their words: the
// one place that names a fill, its caption and its colour.
#include "fills.h"

const std::array<FillEntry, 4> fillTable{{
    {1, "fillRecursive", "recursive", fillRecursive, "recursive, pixel by pixel (depth first)",
     "Rekurz\xA1v fest\x82s pontonk\x82nt", 4, "px", "nesting depth"},
    {2, "fillByQueue", "queue", fillByQueue, "pixel by pixel from a queue (breadth first)",
     "Sort alkalmaz\xA2 fest\x82s pontonk\x82nt", 1, "px", "queue size"},
    {3, "fillByStack", "stack", fillByStack, "pixel by pixel from a stack",
     "Vermet alkalmaz\xA2 fest\x82s pontonk\x82nt", 2, "px", "stack size"},
    {4, "fillSpans", "spans", fillSpans, "recursive, by vertical spans 3 pixels wide",
     "Rekurz\xA1v fest\x82s szakaszonk\x82nt", 14, "spans", "open spans"},
}};
