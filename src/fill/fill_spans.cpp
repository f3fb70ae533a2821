// fill_spans.cpp - panel 4: recursive, by vertical spans lineThickness pixels wide.
#include "deep_stack.h"
#include "fills.h"
#include "pixel_access.h"
#include "progress.h"
#include "trace.h"

namespace {
// The last row, going from y in `direction` (-1 up, +1 down), before the first pixel that is
// not fillable. The start pixel itself is not tested.
void scanColumn(int direction, std::int16_t x, std::int16_t y, std::int16_t& edge) {
    edge = y;
    while (isFillable(x, static_cast<std::int16_t>(edge + direction)))
        edge = static_cast<std::int16_t>(edge + direction);
}

// The first row from `row` to `bottom` at which a look sideways, the left one (at column
// `left`) before the right one, finds a fillable pixel; bottom + 1 when there is none.
// `atLeft` tells which look it was. Most looks find the neighbouring span painted: a loop
// without a call in it runs them in registers. Out of line, so that those registers are not
// kept in every level's frame.
[[gnu::noinline]] std::int16_t nextRowToFill(std::int16_t left, std::int16_t right, std::int16_t row,
                                             std::int16_t bottom, bool& atLeft) {
    for (; row <= bottom; ++row) {
        if (isFillable(left, row)) {
            atLeft = true;
            return row;
        }
        if (isFillable(right, row)) {
            atLeft = false;
            return row;
        }
    }
    return row;
}

// Steps 1 to 3 of a call: the span's rows found, the span drawn and traced, the wait. Out of
// line, so that its registers are not kept in the frame of every level of the nesting.
struct Span {
    std::int16_t top, bottom;
};
[[gnu::noinline]] Span drawSpan(std::int16_t x, std::int16_t y, long depth) {
    Span span{0, 0};
    scanColumn(-1, x, y, span.top);
    scanColumn(+1, x, y, span.bottom);
    drawColumn(x, span.top, x, span.bottom);
    traceSpan(x, y, span.top, span.bottom, depth);
    progressSpanOpens(x, span.top, span.bottom);  // open, and shown as waiting, until the call returns
    pace(75);
    return span;
}

void fillSpansFrom(std::int16_t x, std::int16_t y, long depth) {
    const Span span = drawSpan(x, y, depth);
    // The span is painted before any look sideways, so the calls started here find it painted
    // and a neighbouring span, once drawn, is not started again from a later row. Row by row,
    // the left look and the fill it starts before the right look.
    const auto left = static_cast<std::int16_t>(x - lineThickness),
               right = static_cast<std::int16_t>(x + lineThickness);
    for (std::int16_t i = span.top; i <= span.bottom; ++i) {
        bool atLeft = false;
        i = nextRowToFill(left, right, i, span.bottom, atLeft);
        if (i > span.bottom) break;
        if (atLeft) {
            descend(fillSpansFrom, left, i, depth + 1);
            if (isFillable(right, i)) descend(fillSpansFrom, right, i, depth + 1);
        } else {
            descend(fillSpansFrom, right, i, depth + 1);
        }
    }
    progressSpanCloses(x, span.top, span.bottom);
}
}  // namespace

void fillSpans(std::int16_t x, std::int16_t y) { runRecursiveFill("fillSpans", fillSpansFrom, x, y); }
