// fill_spans.cpp - panel 4: recursive, by vertical spans lineThickness pixels wide.
#include "fill_calls.h"
#include "fills.h"

namespace {
struct Span {
    int top, bottom;  // rows, inclusive
};

// The span is painted before any look sideways, so the calls started here find it painted and
// a neighbouring span, once drawn, is not started again from a later row. Row by row, the left
// look and the fill it starts before the right look.
void fillSpansFrom(int x, int y) {
    Span span{};
    scanColumn(-1, x, y, span.top);
    scanColumn(+1, x, y, span.bottom);
    drawColumn(x, span.top, x, span.bottom);
    pace(75);
    for (int i = span.top; i <= span.bottom; ++i) {
        if (isFillable(x - lineThickness, i)) descend<fillSpansFrom>(x - lineThickness, i);
        if (isFillable(x + lineThickness, i)) descend<fillSpansFrom>(x + lineThickness, i);
    }
}
}  // namespace

void fillSpans(std::int16_t x, std::int16_t y) { runRecursiveFill("fillSpans", fillSpansFrom, x, y); }
