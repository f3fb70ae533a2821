// fill_spans.cpp - panel 4: recursive, by vertical spans lineThickness pixels wide.
#include "deep_stack.h"
#include "fills.h"
#include "pixel_access.h"
#include "trace.h"

namespace {
// The last row, going from y in `direction` (-1 up, +1 down), before the first pixel that is
// not fillable. The start pixel itself is not tested.
void scanColumn(int direction, std::int16_t x, std::int16_t y, std::int16_t& edge) {
    edge = y;
    while (isFillable(x, edge + direction)) edge += direction;
}

void fillSpansFrom(std::int16_t x, std::int16_t y, long depth) {
    std::int16_t top = 0, bottom = 0;
    scanColumn(-1, x, y, top);
    scanColumn(+1, x, y, bottom);
    drawColumn(x, top, x, bottom);
    traceSpan(x, y, top, bottom, depth);
    pace(75);
    // The span is painted before any look sideways, so the calls started here find it painted
    // and a neighbouring span, once drawn, is not started again from a later row.
    for (std::int16_t i = top; i <= bottom; ++i) {
        if (isFillable(x - lineThickness, i)) descend(fillSpansFrom, static_cast<std::int16_t>(x - lineThickness), i, depth + 1);
        if (isFillable(x + lineThickness, i)) descend(fillSpansFrom, static_cast<std::int16_t>(x + lineThickness), i, depth + 1);
    }
}
}  // namespace

void fillSpans(std::int16_t x, std::int16_t y) { runRecursiveFill("fillSpans", fillSpansFrom, x, y); }
