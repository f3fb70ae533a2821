// fill_table.cpp - the four fills of the demonstration, in panel order.
#include "fills.h"

const std::array<FillEntry, 4> fillTable{{
    {1, "fillRecursive", "recursive", fillRecursive},
    {2, "fillByQueue", "queue", fillByQueue},
    {3, "fillByStack", "stack", fillByStack},
    {4, "fillSpans", "spans", fillSpans},
}};
