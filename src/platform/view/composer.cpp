// composer.cpp - the canvas: the screen, the waiting points over it, the status strip beside it.
//
// The strip is a grid of text cells: a table of the four panels where it is wide enough (78
// cells), else a card per panel (two side by side where 50 cells fit, like the panels), then
// the keys line, then the legend. A composition lays the content out in a new grid and draws only the cells
// that differ from the grid already drawn, so a status that changes every step costs a few
// glyphs a frame, and the dirty box covers just them.
#include "composer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "code_page.h"
#include "font.h"
#include "process.h"

namespace {

constexpr int glyph = 8;              // font pixels of a cell, across and down
constexpr int rowPitch = 10;          // font pixels from one text row to the next: 2 above the glyph
constexpr int minCanvasColumns = 30;  // the longest item that is never split, and a margin
constexpr int keySeparator = 3;       // spaces between two items of the keys line
// Rows of a pass over the screen between two looks at a break signal: a few ms at 7680 across.
constexpr int breakLookRows = 256;

constexpr std::uint8_t black = 0;
constexpr std::uint8_t paneRedrawn = 0xFF;  // a code row's background that none has: drawn anew
constexpr int indent = 2;                   // the keys line starts under the panels' names

// The table's width in cells, the last column's trailing space left out.
int tableWidth(const ViewContent& content) {
    int width = -1;
    for (const ViewColumn& c : content.columns) width += c.width;
    return width;
}

// A card: one panel's row down a few rows (its first two cells on the first), for strips too
// narrow for the table.
constexpr int cardWidth = 24, cardGap = 2;
int cardRows(const ViewContent& content) { return std::max(1, static_cast<int>(content.columns.size()) - 1); }

// How the panels' rows are laid out in a strip of `width` cells.
enum class StatusForm { table, cardsSideBySide, cardsInAColumn };
StatusForm statusForm(const ViewContent& content, int width) {
    if (width >= tableWidth(content)) return StatusForm::table;
    return width >= 2 * cardWidth + cardGap ? StatusForm::cardsSideBySide : StatusForm::cardsInAColumn;
}

// Rows of the panels' status, and the blank row after them when the cards need one.
int statusRowCount(const ViewContent& content, int width) {
    switch (statusForm(content, width)) {
        case StatusForm::table: return 5;
        case StatusForm::cardsSideBySide: return 2 * (cardRows(content) + 1);
        case StatusForm::cardsInAColumn: return 4 * (cardRows(content) + 1);
    }
    return 0;
}

// Writes text into row from cell `at`, cut at the row's end; returns the cell after it.
int put(StripRow& row, int at, const std::string& text, std::uint8_t colour) {
    for (const char c : text) {
        if (at >= 0 && at < static_cast<int>(row.size()))
            row[static_cast<std::size_t>(at)] = {static_cast<std::uint8_t>(c), colour};
        ++at;
    }
    return at;
}

void putColumn(StripRow& row, int at, const ViewColumn& column, const ViewText& text) {
    const int width = column.width - 1;
    const int pad = column.right ? std::max(0, width - static_cast<int>(text.text.size())) : 0;
    put(row, at + pad, text.text, text.colour);
}

ViewText cellOf(const ViewRow& row, std::size_t c) { return c < row.cells.size() ? row.cells[c] : ViewText{}; }

void putTable(std::vector<StripRow>& rows, const ViewContent& content, int width) {
    StripRow header(static_cast<std::size_t>(width));
    std::array<StripRow, 4> lines;
    lines.fill(StripRow(static_cast<std::size_t>(width)));
    int at = 0;
    for (std::size_t c = 0; c < content.columns.size(); ++c) {
        const ViewColumn& column = content.columns[c];
        putColumn(header, at, column, column.header);
        for (std::size_t p = 1; p <= 4; ++p) putColumn(lines[p - 1], at, column, cellOf(content.rows[p], c));
        at += column.width;
    }
    rows.push_back(std::move(header));
    for (StripRow& line : lines) rows.push_back(std::move(line));
}

// Panel p's card into rows from `top`, cell `left`: its first two cells, then a value a row.
void putCard(std::vector<StripRow>& rows, const ViewContent& content, int p, int top, int left) {
    const ViewRow& row = content.rows[static_cast<std::size_t>(p)];
    StripRow& first = rows[static_cast<std::size_t>(top)];
    const ViewText& name = cellOf(row, 0);
    put(first, left, name.text, name.colour);
    const ViewText& second = cellOf(row, 1);
    const int secondAt = content.columns.empty() ? 0 : content.columns[0].width;
    put(first, left + secondAt, second.text, second.colour);
    for (std::size_t c = 2; c < content.columns.size(); ++c) {
        StripRow& line = rows[static_cast<std::size_t>(top) + c - 1];
        put(line, left + 2, content.columns[c].header.text, row.labelColour);
        const ViewText& value = cellOf(row, c);
        put(line, left + cardWidth - static_cast<int>(value.text.size()), value.text, value.colour);
    }
}

void putCards(std::vector<StripRow>& rows, const ViewContent& content, int width) {
    const bool sideBySide = statusForm(content, width) == StatusForm::cardsSideBySide;
    const std::size_t first = rows.size();
    rows.resize(first + static_cast<std::size_t>(statusRowCount(content, width)),
                StripRow(static_cast<std::size_t>(width)));
    for (int p = 1; p <= 4; ++p) {
        const int slot = sideBySide ? (p - 1) / 2 : p - 1;
        const int left = sideBySide && p % 2 == 0 ? cardWidth + cardGap : 0;
        putCard(rows, content, p, static_cast<int>(first) + slot * (cardRows(content) + 1), left);
    }
}

int itemLength(const ViewItem& item) {
    int n = 0;
    for (const ViewText& part : item) n += static_cast<int>(part.text.size());
    return n;
}

// Rows of `width` cells being filled with items: where the next text goes, how many rows so far.
struct ItemCursor {
    std::vector<StripRow>* rows;
    int width;
    int row = 0, at = indent;
    void newRow() {
        ++row;
        at = indent;
        if (rows) rows->push_back(StripRow(static_cast<std::size_t>(width)));
    }
    void write(const std::string& text, std::uint8_t colour) {
        at = rows ? put(rows->back(), at, text, colour) : at + static_cast<int>(text.size());
    }
};

// An item wider than a whole row: its parts, each on the row it fits, a part that begins a row
// without its leading spaces.
void putSplitItem(ItemCursor& cursor, const ViewItem& item) {
    for (const ViewText& part : item) {
        std::string text = part.text;
        if (cursor.at > indent && cursor.at + static_cast<int>(text.size()) > cursor.width) cursor.newRow();
        if (cursor.at == indent) text.erase(0, text.find_first_not_of(' '));
        cursor.write(text, part.colour);
    }
}

// Lays the items out in rows of `width` cells, wrapping between items (and inside an item only
// where it is wider than a row, between its parts); the rows used.
int putItems(std::vector<StripRow>* rows, const std::vector<ViewItem>& items, int width) {
    ItemCursor cursor{rows, width};
    if (rows) rows->push_back(StripRow(static_cast<std::size_t>(width)));
    for (const ViewItem& item : items) {
        const int length = itemLength(item);
        if (cursor.at > indent && cursor.at + keySeparator + length > width) cursor.newRow();
        else if (cursor.at > indent) cursor.at += keySeparator;
        if (indent + length > width) {
            putSplitItem(cursor, item);
            continue;
        }
        for (const ViewText& part : item) cursor.write(part.text, part.colour);
    }
    return cursor.row + 1;
}

int keyRowCount(const ViewContent& content, int width) {
    int rows = 1;
    for (const std::vector<ViewItem>& line : content.keysToFit) rows = std::max(rows, putItems(nullptr, line, width));
    return rows;
}

int legendRowCount(const ViewContent& content, int width) {
    int rows = 0;
    for (const std::vector<ViewItem>& line : content.legend) rows += putItems(nullptr, line, width);
    return rows;
}

int narrationRowCount(const ViewContent& content, int width) {
    return content.narrationToFit.empty() ? 0 : putItems(nullptr, content.narrationToFit, width);
}

int rowCountOf(const ViewContent& content, int width, bool legend) {
    return statusRowCount(content, width) + keyRowCount(content, width) + narrationRowCount(content, width) +
           (legend ? legendRowCount(content, width) : 0);
}

const ViewContent& programContent() { return programComposer().view.content; }

// Draws a glyph into the canvas at (left, top): its dots in `colour` on `background`, fontScale
// pixels a dot.
void drawGlyph(Framebuffer& canvas, int s, int left, int top, std::uint8_t character, std::uint8_t colour,
               std::uint8_t background) {
    const std::uint8_t* bits = font8x8[character];
    for (int fy = 0; fy < glyph; ++fy) {
        for (int dy = 0; dy < s; ++dy) {
            std::uint8_t* out = &canvas.pixels[static_cast<std::size_t>(top + fy * s + dy) * canvas.pitch +
                                               static_cast<std::size_t>(left)];
            for (int fx = 0; fx < glyph; ++fx, out += s)
                std::memset(out, (bits[fy] & (0x80 >> fx)) ? colour : background, static_cast<std::size_t>(s));
        }
    }
}

// Draws one strip cell into the canvas: its glyph in its colour on black.
void drawCell(Framebuffer& canvas, const CanvasLayout& layout, int row, int column, StripCell cell) {
    const int s = layout.fontScale;
    const int left = layout.strip.x + glyph * s / 2 + column * glyph * s;
    const int top = layout.strip.y + row * rowPitch * s + (rowPitch - glyph) * s;
    drawGlyph(canvas, s, left, top, cell.character, cell.colour, black);
}

PixelBox cellBox(const CanvasLayout& layout, int row, int column) {
    const int s = layout.fontScale;
    const int left = layout.strip.x + glyph * s / 2 + column * glyph * s;
    const int top = layout.strip.y + row * rowPitch * s + (rowPitch - glyph) * s;
    return {left, top, left + glyph * s - 1, top + glyph * s - 1};
}

// The box grown by `by` pixels on every side.
PixelBox grown(const PixelBox& box, int by) { return {box.x1 - by, box.y1 - by, box.x2 + by, box.y2 + by}; }

bool inside(const PixelBox& box, int x, int y) { return x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2; }

// Whether screen pixel (x, y) shows the step's mark: its box, and a ring two pixels out (a gap of
// one between them), cut to the viewport it was painted in.
bool showsStep(const Composer::StepMark& mark, int x, int y) {
    if (inside(mark.box, x, y)) return true;
    return inside(mark.clip, x, y) && inside(grown(mark.box, 2), x, y) && !inside(grown(mark.box, 1), x, y);
}

// The step's marks over row y of the canvas's copy, from screen column x1.
void drawStepMarks(const Composer& composer, std::uint8_t* out, int y, int x1, int x2) {
    for (const Composer::StepMark& mark : composer.stepMarks) {
        const PixelBox area = grown(mark.box, 2);
        if (y < area.y1 || y > area.y2) continue;
        for (int x = std::max(x1, area.x1); x <= std::min(x2, area.x2); ++x)
            if (showsStep(mark, x, y)) out[x - x1] = stepMarkColour;
    }
}

// Whether screen pixel (x, y) lies on the ring around `box`: two pixels wide, one pixel out from
// it, cut to its viewport.
bool onRing(const Composer::RingMark& ring, int x, int y) {
    return inside(ring.clip, x, y) && inside(grown(ring.box, 3), x, y) && !inside(grown(ring.box, 1), x, y);
}

void drawRings(const Composer& composer, std::uint8_t* out, int y, int x1, int x2) {
    for (const Composer::RingMark& ring : composer.rings) {
        const PixelBox area = grown(ring.box, 3);
        if (y < area.y1 || y > area.y2) continue;
        for (int x = std::max(x1, area.x1); x <= std::min(x2, area.x2); ++x)
            if (onRing(ring, x, y)) out[x - x1] = ring.colour;
    }
}

// Copies the screen's box (screen coordinates) into the canvas, marked pixels in their colour.
PixelBox copyScreen(Composer& composer, const Framebuffer& screen, const PixelBox& box) {
    const PixelRect& at = composer.layout.screen;
    const bool marks = !composer.markCount.empty();
    for (int y = box.y1; y <= box.y2; ++y) {
        if ((y - box.y1) % breakLookRows == breakLookRows - 1) haltAtBreakSignal();  // a whole large screen: tens of ms
        // The marks are kept row after row without a gap; the framebuffers' rows are `pitch` apart.
        const std::size_t from = static_cast<std::size_t>(y) * screen.width + static_cast<std::size_t>(box.x1);
        const int canvasX = at.x + box.x1, canvasY = at.y + y;
        std::uint8_t* out =
            &composer.canvas
                 .pixels[static_cast<std::size_t>(canvasY) * composer.canvas.pitch + static_cast<std::size_t>(canvasX)];
        const int runLength = box.x2 - box.x1 + 1;
        const auto n = static_cast<std::size_t>(runLength);
        std::memcpy(out, screen.row(y) + box.x1, n);
        if (!marks) continue;
        for (std::size_t i = 0; i < n; ++i) {
            if (composer.wallEdge[from + i]) out[i] = composer.wallEdge[from + i];
            if (composer.markCount[from + i]) out[i] = composer.markColour[from + i];
        }
        drawStepMarks(composer, out, y, box.x1, box.x2);
        drawRings(composer, out, y, box.x1, box.x2);
    }
    return {at.x + box.x1, at.y + box.y1, at.x + box.x2, at.y + box.y2};
}

// A row of cells as one item, a part for each run of one colour, the blanks at its end left out.
ViewItem itemOfRow(const StripRow& row, std::size_t from) {
    std::size_t end = row.size();
    while (end > from && row[end - 1].character == ' ') --end;
    ViewItem item;
    for (std::size_t c = from; c < end; ++c) {
        if (item.empty() || item.back().colour != row[c].colour) item.push_back({"", row[c].colour});
        item.back().text += static_cast<char>(row[c].character);
    }
    return item;
}

constexpr int minLegendColumns = 40;
}  // namespace

std::vector<ViewItem> overlayLines(const CanvasLayout& layout, const ViewContent& content) {
    std::vector<ViewItem> lines = content.overlay;
    if (lines.empty() || layout.legend || layout.place == StripPlace::none) return lines;
    int columns = minLegendColumns;
    for (const ViewItem& line : lines) columns = std::max(columns, itemLength(line));
    std::vector<StripRow> rows;
    for (const std::vector<ViewItem>& line : content.legend) putItems(&rows, line, columns + indent);
    const std::size_t room = static_cast<std::size_t>(std::max(1, layout.screen.h / rowPitch - 1));
    if (lines.size() + 1 + rows.size() <= room) {  // below the keys
        lines.emplace_back();
        for (const StripRow& row : rows) lines.push_back(itemOfRow(row, indent));
        return lines;
    }
    // Beside them, where the screen is too low for both: the keys padded to one column.
    const std::size_t count = std::max(lines.size(), rows.size());
    lines.resize(count);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int pad = columns + keySeparator - itemLength(lines[r]);
        lines[r].push_back({std::string(static_cast<std::size_t>(pad), ' '), black});
        for (const ViewText& part : itemOfRow(rows[r], indent)) lines[r].push_back(part);
    }
    return lines;
}

// The box over the screen: where even the smallest glyphs are too wide for it (320x200), it
// reaches over the code pane beside it.
OverlayPlace overlayPlace(const CanvasLayout& layout, const std::vector<ViewItem>& lines) {
    int columns = 0;
    for (const ViewItem& line : lines) columns = std::max(columns, itemLength(line));
    const int rows = static_cast<int>(lines.size());
    OverlayPlace place;
    for (place.scale = std::max(1, layout.fontScale); place.scale > 1; --place.scale)
        if ((columns + 2) * glyph * place.scale <= layout.screen.w &&
            (rows + 1) * rowPitch * place.scale <= layout.screen.h)
            break;
    const int s = place.scale;
    const int room = layout.codeColumns > 0 && (columns + 2) * glyph * s > layout.screen.w
                         ? layout.code.x + layout.code.w - layout.screen.x
                         : layout.screen.w;
    place.box = {layout.screen.x, layout.screen.y,
                 std::min(layout.screen.x + (columns + 2) * glyph * s, layout.screen.x + room) - 1,
                 std::min(layout.screen.y + (rows + 1) * rowPitch * s, layout.screen.y + layout.screen.h) - 1};
    return place;
}

namespace {
// Whether the overlay's box reaches over the code pane.
bool overlayOverCode(const CanvasLayout& layout, const std::vector<ViewItem>& lines) {
    return layout.codeColumns > 0 && !lines.empty() && overlayPlace(layout, lines).box.x2 >= layout.code.x;
}

bool boxesMeet(const PixelBox& a, const PixelBox& b) {
    return !a.empty() && !b.empty() && a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// The overlay's box, black, and its lines in it, glyphs cut at the box's edges.
PixelBox drawOverlay(Composer& composer, const std::vector<ViewItem>& lines) {
    const OverlayPlace place = overlayPlace(composer.layout, lines);
    const PixelBox& box = place.box;
    Framebuffer& canvas = composer.canvas;
    const int width = box.x2 - box.x1 + 1;
    for (int y = box.y1; y <= box.y2; ++y)
        std::memset(&canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch + static_cast<std::size_t>(box.x1)],
                    black, static_cast<std::size_t>(width));
    const int s = place.scale;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const int top = box.y1 + static_cast<int>(r) * rowPitch * s + (rowPitch - glyph) * s;
        int left = box.x1 + glyph * s;
        for (const ViewText& part : lines[r])
            for (const char c : part.text) {
                if (left + glyph * s - 1 > box.x2 || top + glyph * s - 1 > box.y2) break;
                drawGlyph(canvas, s, left, top, static_cast<std::uint8_t>(c), part.colour, black);
                left += glyph * s;
            }
    }
    return box;
}

// The overlay over what the screen's copy or the code pane just covered (or all of it when it
// changed).
void composeOverlay(Composer& composer, CanvasChange& changed) {
    const std::vector<ViewItem>& lines = composer.shownOverlay;
    if (composer.layout.place == StripPlace::none || lines.empty()) return;
    const PixelBox box = overlayPlace(composer.layout, lines).box;
    if (!boxesMeet(changed.screen(), box) && !boxesMeet(changed.code, box)) return;
    boxAdd(changed.screenParts, drawOverlay(composer, lines));
}

PixelBox drawStrip(Composer& composer) {
    PixelBox changed;
    const CanvasLayout& layout = composer.layout;
    if (layout.place == StripPlace::none || layout.rows == 0) return changed;
    refreshStaleRows(composer.view);
    std::vector<StripRow> text = stripText(composer.view, layout.columns, layout.legend);
    for (int r = 0; r < layout.rows && r < static_cast<int>(text.size()); ++r) {
        for (int c = 0; c < layout.columns; ++c) {
            const StripCell cell = text[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (cell == composer.shownText[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) continue;
            drawCell(composer.canvas, layout, r, c, cell);
            boxAdd(changed, cellBox(layout, r, c));
        }
    }
    composer.shownText = std::move(text);
    return changed;
}

// The code pane's text: the heading, then the rows from codeTop, each row's background apart.
void codeText(Composer& composer, std::vector<StripRow>& text, std::vector<std::uint8_t>& backgrounds) {
    const CanvasLayout& layout = composer.layout;
    const ViewCode& code = composer.code;
    const int visible = layout.codeRows - 1, count = static_cast<int>(code.rows.size());
    // Scrolls only when the focus leaves the rows shown, then puts it a third of the way down.
    int& top = composer.codeTop;
    if (code.focus < top || code.focus >= top + visible) top = code.focus - visible / 3;
    top = std::max(0, std::min(top, count - visible));
    text.assign(static_cast<std::size_t>(layout.codeRows), StripRow(static_cast<std::size_t>(layout.codeColumns)));
    backgrounds.assign(static_cast<std::size_t>(layout.codeRows), black);
    int at = 0;
    for (const ViewText& part : code.heading) at = put(text[0], at, part.text, part.colour);
    for (int r = 1; r < layout.codeRows && top + r - 1 < count; ++r) {
        const ViewCodeRow& row = code.rows[static_cast<std::size_t>(top + r - 1)];
        at = 0;
        for (const ViewText& part : row.parts) at = put(text[static_cast<std::size_t>(r)], at, part.text, part.colour);
        backgrounds[static_cast<std::size_t>(r)] = row.background;
    }
}

PixelBox drawCode(Composer& composer) {
    PixelBox changed;
    const CanvasLayout& layout = composer.layout;
    if (layout.codeColumns == 0) return changed;
    std::vector<StripRow> text;
    std::vector<std::uint8_t> backgrounds;
    codeText(composer, text, backgrounds);
    const int s = layout.fontScale, cell = glyph * s;
    for (std::size_t r = 0; r < text.size(); ++r) {
        const bool sameBackground = backgrounds[r] == composer.shownCodeBackground[r];
        const int top = layout.code.y + static_cast<int>(r) * rowPitch * s;
        if (!sameBackground) {  // the whole row's band, the gaps between glyphs and rows too
            for (int y = top; y < top + rowPitch * s; ++y)
                std::memset(&composer.canvas.pixels[static_cast<std::size_t>(y) * composer.canvas.pitch +
                                                    static_cast<std::size_t>(layout.code.x)],
                            backgrounds[r], static_cast<std::size_t>(layout.code.w));
            boxAdd(changed, {layout.code.x, top, layout.code.x + layout.code.w - 1, top + rowPitch * s - 1});
        }
        for (std::size_t c = 0; c < text[r].size(); ++c) {
            const StripCell glyphCell = text[r][c];
            if (sameBackground && glyphCell == composer.shownCode[r][c]) continue;
            const int left = layout.code.x + cell / 2 + static_cast<int>(c) * cell;
            drawGlyph(composer.canvas, s, left, top + (rowPitch - glyph) * s, glyphCell.character, glyphCell.colour,
                      backgrounds[r]);
            boxAdd(changed, {left, top, left + cell - 1, top + rowPitch * s - 1});
        }
    }
    composer.shownCode = std::move(text);
    composer.shownCodeBackground = std::move(backgrounds);
    return changed;
}

}  // namespace

int stripRowCount(int width, bool legend) { return rowCountOf(programContent(), width, legend); }

std::vector<StripRow> stripText(const ViewState& view, int width, bool legend) {
    const ViewContent& content = view.content;
    std::vector<StripRow> rows;
    if (statusForm(content, width) == StatusForm::table) putTable(rows, content, width);
    else putCards(rows, content, width);
    putItems(&rows, content.keys, width);
    // The line below the keys starts below the room of the longest keys line, the legend below
    // the room of the longest such line.
    const int narrationAt = statusRowCount(content, width) + keyRowCount(content, width);
    rows.resize(static_cast<std::size_t>(narrationAt), StripRow(static_cast<std::size_t>(width)));
    const int legendAt = narrationAt + narrationRowCount(content, width);
    if (legendAt > narrationAt) putItems(&rows, content.narration, width);
    rows.resize(static_cast<std::size_t>(legendAt), StripRow(static_cast<std::size_t>(width)));
    if (legend)
        for (const std::vector<ViewItem>& line : content.legend) putItems(&rows, line, width);
    rows.resize(static_cast<std::size_t>(rowCountOf(content, width, legend)),
                StripRow(static_cast<std::size_t>(width)));
    return rows;
}

PixelBox stripRowBox(const CanvasLayout& layout, int row) {
    const PixelBox first = cellBox(layout, row, 0);
    return {layout.strip.x, first.y1, layout.strip.x + layout.strip.w - 1, first.y2};
}

std::string stripRowString(const StripRow& row) {
    std::string text;
    for (const StripCell& cell : row) text += static_cast<char>(cell.character);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string windowTitleText(const ViewState& view) { return utf8FromCp437(view.content.title); }

CanvasLayout plainLayout(int screenW, int screenH) {
    CanvasLayout layout;
    layout.width = screenW;
    layout.height = screenH;
    layout.screen = {0, 0, screenW, screenH};
    return layout;
}

CanvasLayout headlessLayout(int screenW, int screenH, bool plain) {
    if (plain) return plainLayout(screenW, screenH);
    return chooseLayout(screenW, screenH, {1920, 1080}, false, 16);
}

namespace {
// The code pane's rows at font scale s: as many as `height` holds, at least a few.
constexpr int minCodeRows = 12;
int codeRowsFor(int height, int s) { return std::max(minCodeRows, height / (rowPitch * s)); }

// Puts the screen, and the code pane right of it, at (x, y) of a block blockH high.
void placeScreenBlock(CanvasLayout& layout, int x, int y, int screenW, int screenH, int blockH) {
    layout.screen = {x, y + (blockH - screenH) / 2, screenW, screenH};
    if (layout.codeColumns > 0) layout.code.x = x + screenW, layout.code.y = y + (blockH - layout.code.h) / 2;
}

// One way to lay the canvas out: where the strip goes, how wide, its glyphs' scale, the legend, the
// code pane's width in cells (0: no pane).
struct Arrangement {
    StripPlace place = StripPlace::below;
    int fontScale = 1;
    int columns = 0;
    bool legend = true;
    int codeColumns = 0;
};

// The strip in the code pane's column, a blank row under the pane and as wide as it: the pane
// keeps the rows that the screen's height leaves beside the strip, a few at least.
CanvasLayout stackUnderCode(CanvasLayout layout, int screenW, int screenH) {
    const int pitch = rowPitch * layout.fontScale;
    layout.columns = layout.codeColumns;
    layout.rows = stripRowCount(layout.columns, layout.legend);
    const int stripH = layout.rows * pitch;
    layout.codeRows = std::max(minCodeRows, (screenH - stripH) / pitch - 1);
    layout.code = {screenW, 0, layout.code.w, layout.codeRows * pitch};
    layout.strip = {screenW, layout.code.h + pitch, layout.code.w, stripH};
    layout.width = screenW + layout.code.w;
    layout.height = std::max(screenH, layout.strip.y + stripH);
    layout.screen = {0, 0, screenW, screenH};
    return layout;
}

CanvasLayout arrange(int screenW, int screenH, const Arrangement& a) {
    if (a.place == StripPlace::none) return plainLayout(screenW, screenH);
    if (a.place == StripPlace::dropped) {  // the screen with its marks and the overlay, nothing beside it
        CanvasLayout layout = plainLayout(screenW, screenH);
        layout.place = StripPlace::dropped;
        layout.legend = false;
        return layout;
    }
    const int s = a.fontScale, cell = glyph * s, margin = cell / 2;
    CanvasLayout layout;
    layout.place = a.place;
    layout.fontScale = s;
    layout.legend = a.legend;
    if (a.codeColumns > 0) {
        layout.codeColumns = a.codeColumns;
        layout.codeRows = codeRowsFor(screenH, s);
        layout.code = {0, 0, a.codeColumns * cell + 2 * margin, layout.codeRows * rowPitch * s};
    }
    if (a.place == StripPlace::underCode) return stackUnderCode(layout, screenW, screenH);
    // The screen and the code pane beside it are one block; the strip goes below or beside it.
    const int blockW = screenW + layout.code.w, blockH = std::max(screenH, layout.code.h);
    if (a.place == StripPlace::below) {
        layout.width = std::max(blockW, minCanvasColumns * cell + 2 * margin);
        layout.columns = (layout.width - 2 * margin) / cell;
        layout.rows = stripRowCount(layout.columns, a.legend);
        layout.strip = {0, blockH, layout.width, layout.rows * rowPitch * s};
        layout.height = blockH + layout.strip.h;
        placeScreenBlock(layout, (layout.width - blockW) / 2, 0, screenW, screenH, blockH);
        return layout;
    }
    layout.columns = std::max(minCanvasColumns, a.columns);
    layout.rows = stripRowCount(layout.columns, a.legend);
    layout.strip = {blockW, 0, layout.columns * cell + 2 * margin, layout.rows * rowPitch * s};
    layout.width = blockW + layout.strip.w;
    layout.height = std::max(blockH, layout.strip.h);
    placeScreenBlock(layout, 0, 0, screenW, screenH, blockH);  // at the top left, a strip taller than it beside
    return layout;
}
}  // namespace

CanvasLayout stripLayout(int screenW, int screenH, StripPlace place, int fontScale, int columnsWide, bool legend) {
    return arrange(screenW, screenH, {place, fontScale, columnsWide, legend, programComposer().codeColumns});
}

Scale fitScale(int w, int h, PixelSize area, bool wholeScale) {
    Scale scale = long(area.w) * h <= long(area.h) * w ? Scale{area.w, w} : Scale{area.h, h};
    if (wholeScale && scale.num >= scale.den) scale = {scale.num / scale.den, 1};
    return scale;
}

namespace {
// a < b, as fractions.
bool smaller(Scale a, Scale b) { return a.num * b.den < b.num * a.den; }
bool atLeastOne(Scale a) { return a.num >= a.den; }
// a is at least nine tenths of b.
bool withinATenth(Scale a, Scale b) { return a.num * b.den * 10 >= b.num * a.den * 9; }

// What a choice is made for: the screen, the room it is shown in, and how it is scaled there.
struct Room {
    int screenW, screenH;
    PixelSize area;
    bool wholeScale;
    int minGlyph;
    bool holdsScreen() const { return area.w >= screenW && area.h >= screenH; }
};

// How a layout fares in the room: the screen's scale, whether the glyphs are minGlyph pixels high,
// the canvas's area.
struct Standing {
    bool readable = false;
    Scale shown{0, 1};
    long area = 0;
};

Standing standingOf(const CanvasLayout& layout, const Room& room) {
    Standing standing;
    standing.shown = fitScale(layout.width, layout.height, room.area, room.wholeScale);
    const Scale glyphSize{standing.shown.num * glyph * layout.fontScale, standing.shown.den};
    standing.readable = !smaller(glyphSize, Scale{room.minGlyph, 1});
    standing.area = long(layout.width) * layout.height;
    return standing;
}

// The larger screen, then the smaller canvas.
bool largerScreen(const Standing& a, const Standing& b) {
    if (smaller(b.shown, a.shown) || smaller(a.shown, b.shown)) return smaller(b.shown, a.shown);
    return a.area < b.area;
}
// Readable before not, then the larger screen.
bool readableFirst(const Standing& a, const Standing& b) {
    if (a.readable != b.readable) return a.readable;
    return largerScreen(a, b);
}

struct Choice {
    CanvasLayout layout;
    Standing standing;
    bool found = false;
};
void consider(Choice& choice, const CanvasLayout& layout, const Standing& standing,
              bool (*better)(const Standing&, const Standing&)) {
    if (!choice.found || better(standing, choice.standing)) choice = {layout, standing, true};
}

// The smallest font scale of a shape whose glyphs are minGlyph pixels high in the room (else the
// one that makes them largest).
Choice readableFontScale(const Room& room, Arrangement shape) {
    Choice best;
    Scale bestGlyph{0, 1};
    for (shape.fontScale = 1; shape.fontScale <= 64; ++shape.fontScale) {
        const CanvasLayout layout = arrange(room.screenW, room.screenH, shape);
        const Standing standing = standingOf(layout, room);
        const Scale glyphSize{standing.shown.num * glyph * shape.fontScale, standing.shown.den};
        if (smaller(bestGlyph, glyphSize)) best = {layout, standing, true}, bestGlyph = glyphSize;
        if (standing.readable) break;
    }
    return best;
}

// The best of the strip's places and widths, with or without the legend, beside a code pane of
// codeColumns (or under it). A room that holds the screen shows it at its own size or more where
// any shape can: the text's glyphs are minGlyph pixels high where that keeps the screen within a
// tenth of the largest it can be, else at the font's own size. A smaller room: readable text
// first, then the larger screen.
Choice bestShape(const Room& room, bool legend, int codeColumns, bool underCode) {
    std::vector<Arrangement> shapes;
    if (underCode) {
        shapes.push_back({StripPlace::underCode, 1, codeColumns, legend, codeColumns});
    } else {  // below; beside as wide as the table, as two cards side by side, as one card
        for (const int columns : {0, tableWidth(programContent()), 2 * cardWidth + cardGap, minCanvasColumns})
            shapes.push_back({columns == 0 ? StripPlace::below : StripPlace::beside, 1, columns, legend, codeColumns});
    }
    Choice largest, readable;
    for (const Arrangement& shape : shapes) {
        const CanvasLayout layout = arrange(room.screenW, room.screenH, shape);
        consider(largest, layout, standingOf(layout, room), largerScreen);
        const Choice best = readableFontScale(room, shape);
        consider(readable, best.layout, best.standing, readableFirst);
    }
    if (!room.holdsScreen() || !atLeastOne(largest.standing.shown)) return room.holdsScreen() ? largest : readable;
    const Standing& r = readable.standing;
    const bool readableFits = r.readable && atLeastOne(r.shown) && withinATenth(r.shown, largest.standing.shown);
    return readableFits ? readable : largest;
}

// The legend stays unless leaving it out shows the screen at its own size where it would not be,
// makes the text readable, or shows the screen a tenth larger.
Choice withOrWithoutLegend(const Room& room, int codeColumns, bool underCode) {
    const Choice with = bestShape(room, true, codeColumns, underCode);
    const Choice without = bestShape(room, false, codeColumns, underCode);
    if (room.holdsScreen() && !atLeastOne(with.standing.shown) && atLeastOne(without.standing.shown)) return without;
    if (without.standing.readable && !with.standing.readable) return without;
    return withinATenth(with.standing.shown, without.standing.shown) ? with : without;
}

long wholeScaleOf(const Standing& standing) { return standing.shown.num / standing.shown.den; }
}  // namespace

// Where the room holds the screen, what cannot stand beside it at its own size gives way, in
// turn: the legend, then the code pane's room beside the screen (first by moving the strip under
// the pane), then the strip itself.
CanvasLayout chooseLayout(int screenW, int screenH, PixelSize area, bool wholeScale, int minGlyph) {
    const Room room{screenW, screenH, area, wholeScale, minGlyph};
    const int codeColumns = programComposer().codeColumns;
    Choice chosen = withOrWithoutLegend(room, codeColumns, false);
    if (!room.holdsScreen()) return chosen.layout;
    if (codeColumns > 0) {
        // Under the pane, the strip leaves the screen a larger whole scale (a window, mostly).
        const Choice stacked = withOrWithoutLegend(room, codeColumns, true);
        if (wholeScaleOf(stacked.standing) > wholeScaleOf(chosen.standing)) chosen = stacked;
        if (!atLeastOne(chosen.standing.shown)) chosen = withOrWithoutLegend(room, 0, false);
    }
    if (!atLeastOne(chosen.standing.shown)) return arrange(screenW, screenH, {StripPlace::dropped, 1, 0, false, 0});
    return chosen.layout;
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one composer, read in place by every wait
Composer* theProgramComposer = nullptr;

Composer& makeProgramComposer() {
    theProgramComposer = new Composer;
    return *theProgramComposer;
}

namespace {
// The canvas of `layout`, black, with nothing of the strip, the pane or the box drawn into it
// yet: the next composition draws it all, the screen and its marks as they are.
void composerLayOut(Composer& composer, int screenW, int screenH, const CanvasLayout& layout) {
    composer.layout = layout;
    // Hundreds of MiB on a large screen: a break signal is taken between the pieces.
    composer.canvas.resize(layout.width, layout.height, zeroFill);  // black, all of it dirty
    boxAdd(composer.markBox, {0, 0, screenW - 1, screenH - 1});     // the first composition copies it all
    composer.fresh = true;
    composer.shownOverlay.clear();
    composer.shownText.assign(static_cast<std::size_t>(layout.rows),
                              StripRow(static_cast<std::size_t>(layout.columns)));
    composer.viewChanged = true;
    composer.codeChanged = true;
    composer.codeTop = 0;
    composer.shownCode.assign(static_cast<std::size_t>(layout.codeRows),
                              StripRow(static_cast<std::size_t>(layout.codeColumns), StripCell{' ', 0}));
    composer.shownCodeBackground.assign(static_cast<std::size_t>(layout.codeRows), black);
    for (int r = 0; r < layout.rows; ++r)  // cells that stay blank are black already
        for (int c = 0; c < layout.columns; ++c)
            composer.shownText[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {' ', 0};
}
}  // namespace

void composerOpen(Composer& composer, int screenW, int screenH, const CanvasLayout& layout) {
    composer.open = true;
    const bool marks = layout.place != StripPlace::none;
    const std::size_t pixels = marks ? static_cast<std::size_t>(screenW) * static_cast<std::size_t>(screenH) : 0;
    zeroFill(composer.markCount, pixels);
    zeroFill(composer.markColour, pixels);
    zeroFill(composer.wallEdge, pixels);
    composer.markBox = {};
    composerLayOut(composer, screenW, screenH, layout);
}

void composerRelayout(Composer& composer, const CanvasLayout& layout) {
    if (!composer.open) return;
    composerLayOut(composer, composer.layout.screen.w, composer.layout.screen.h, layout);
}

void composerClose(Composer& composer) {
    composer.open = false;
    composer.canvas = Framebuffer{};
    composer.markCount = {};
    composer.markColour = {};
    composer.wallEdge = {};
    composer.stepMarks = {};
    composer.rings = {};
    composer.shownText = {};
    composer.shownCode = {};
    composer.shownCodeBackground = {};
}

bool composerShowsMarks(const Composer& composer) { return composer.open && !composer.markCount.empty(); }

void composerMark(Composer& composer, const PixelBox& box, int colour, bool waiting) {
    if (!composerShowsMarks(composer) || box.empty()) return;
    const int width = composer.layout.screen.w;
    const auto shown = static_cast<std::uint8_t>(lightVariant(colour));
    for (int y = box.y1; y <= box.y2; ++y) {
        for (int x = box.x1; x <= box.x2; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
            std::uint8_t& count = composer.markCount[i];
            if (waiting) {
                if (count < 255) ++count;  // a pixel marked 255 times stays marked
                composer.markColour[i] = shown;
            } else if (count > 0 && count < 255) {
                --count;
            }
        }
    }
    boxAdd(composer.markBox, box);
}

namespace {
// The screen pixels that a step's mark may cover, cut to the screen.
PixelBox stepArea(const Composer& composer, const Composer::StepMark& mark) {
    const PixelBox area = grown(mark.box, 2);
    return {std::max(area.x1, 0), std::max(area.y1, 0), std::min(area.x2, composer.layout.screen.w - 1),
            std::min(area.y2, composer.layout.screen.h - 1)};
}
}  // namespace

void composerMarkStep(Composer& composer, const PixelBox& box, const PixelBox& clip) {
    if (!composerShowsMarks(composer) || box.empty()) return;
    composer.stepMarks.push_back({box, clip});
    boxAdd(composer.markBox, stepArea(composer, composer.stepMarks.back()));
}

void composerClearStep(Composer& composer) {
    for (const Composer::StepMark& mark : composer.stepMarks) boxAdd(composer.markBox, stepArea(composer, mark));
    composer.stepMarks.clear();
}

namespace {
PixelBox ringArea(const Composer& composer, const Composer::RingMark& ring) {
    const PixelBox area = grown(ring.box, 3);
    return {std::max(area.x1, 0), std::max(area.y1, 0), std::min(area.x2, composer.layout.screen.w - 1),
            std::min(area.y2, composer.layout.screen.h - 1)};
}
}  // namespace

void composerMarkRing(Composer& composer, const PixelBox& box, const PixelBox& clip, std::uint8_t colour) {
    if (!composerShowsMarks(composer) || box.empty()) return;
    composer.rings.push_back({box, clip, colour});
    boxAdd(composer.markBox, ringArea(composer, composer.rings.back()));
}

void composerClearRings(Composer& composer) {
    for (const Composer::RingMark& ring : composer.rings) boxAdd(composer.markBox, ringArea(composer, ring));
    composer.rings.clear();
}

void composerMarkWalls(Composer& composer, const Framebuffer& screen, const PixelBox& box) {
    if (!composerShowsMarks(composer) || box.empty()) return;
    const auto open = [&](int x, int y) { return screen.contains(x, y) && screen.at(x, y) == 0; };
    for (int y = box.y1; y <= box.y2; ++y) {
        if ((y - box.y1) % breakLookRows == breakLookRows - 1) haltAtBreakSignal();  // a whole large screen: tens of ms
        for (int x = box.x1; x <= box.x2; ++x) {
            const std::uint8_t colour = screen.at(x, y);
            const bool edge = colour != 0 && (open(x - 1, y) || open(x + 1, y) || open(x, y - 1) || open(x, y + 1));
            composer.wallEdge[static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width) +
                              static_cast<std::size_t>(x)] = edge ? wallEdgeColour : 0;
        }
    }
    boxAdd(composer.markBox, box);
}

bool composerPending(const Composer& composer, const Framebuffer& screen) {
    return composer.open && (composer.fresh || screen.isDirty() || !composer.markBox.empty() || composer.viewChanged ||
                             (composer.codeChanged && composer.layout.codeColumns > 0));
}

PixelBox CanvasChange::bounds() const {
    PixelBox all = screen();
    boxAdd(all, strip);
    boxAdd(all, code);
    return all;
}

StripStates stripStatesOf(const ViewState& view) {
    const ViewContent& content = view.content;
    StripStates states;
    states.rows = content.rows;
    for (ViewRow& row : states.rows)
        for (std::size_t c = 0; c < row.cells.size() && c < content.columns.size(); ++c)
            if (content.columns[c].lazy) row.cells[c] = ViewText{};
    states.keys = content.keys;
    return states;
}

namespace {
// Whether the view's strip states equal `shown`, compared in place: this runs at every picture
// of a paced run, and stripStatesOf would copy every row to find out.
bool sameStates(const ViewState& view, const StripStates& shown) {
    const ViewContent& content = view.content;
    if (content.keys != shown.keys) return false;
    for (std::size_t r = 0; r < content.rows.size(); ++r) {
        const ViewRow& row = content.rows[r];
        const ViewRow& was = shown.rows[r];
        if (row.labelColour != was.labelColour || row.cells.size() != was.cells.size()) return false;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const bool lazy = c < content.columns.size() && content.columns[c].lazy;
            if (!lazy && row.cells[c] != was.cells[c]) return false;
        }
    }
    return true;
}

// A new state at once, new counts once the interval has passed (or the clock went back).
bool stripDue(Composer& composer, std::uint64_t nowUs) {
    if (nowUs == composeUntimed || composer.fresh) return true;
    if (!sameStates(composer.view, composer.shownStates)) return true;
    return nowUs < composer.stripDrawnUs || nowUs - composer.stripDrawnUs >= stripIntervalUs;
}
}  // namespace

CanvasChange composeCanvas(Composer& composer, Framebuffer& screen, std::uint64_t nowUs) {
    CanvasChange changed;
    if (!composer.open) return changed;
    BoxSet fromScreen = composer.markBox;
    for (const PixelBox& part : screen.dirtyParts()) boxAdd(fromScreen, part);
    if (std::vector<ViewItem> lines = overlayLines(composer.layout, composer.view.content);
        lines != composer.shownOverlay) {  // the screen under the old box shows again
        boxAdd(fromScreen, {0, 0, composer.layout.screen.w - 1, composer.layout.screen.h - 1});
        if (overlayOverCode(composer.layout, composer.shownOverlay) || overlayOverCode(composer.layout, lines)) {
            std::fill(composer.shownCodeBackground.begin(), composer.shownCodeBackground.end(), paneRedrawn);
            composer.codeChanged = true;  // and so does the pane, every row of it
        }
        composer.shownOverlay = std::move(lines);
    }
    for (const PixelBox& part : fromScreen) boxAdd(changed.screenParts, copyScreen(composer, screen, part));
    screen.markClean();
    composer.markBox = {};
    if (composer.viewChanged && stripDue(composer, nowUs)) {
        changed.strip = drawStrip(composer);
        composer.viewChanged = false;
        composer.shownStates = stripStatesOf(composer.view);
        composer.stripDrawnUs = nowUs;
    }
    // The code pane follows the fill at every picture: it is drawn at once, never held back.
    if (composer.codeChanged) {
        changed.code = drawCode(composer);
        composer.codeChanged = false;
    }
    composeOverlay(composer, changed);  // after the pane, which a wide box covers in part
    if (composer.fresh) {
        changed = CanvasChange{};
        boxAdd(changed.screenParts, {0, 0, composer.canvas.width - 1, composer.canvas.height - 1});
    }
    composer.fresh = false;
    Framebuffer& canvas = composer.canvas;
    PixelBox dirty =
        canvas.isDirty() ? PixelBox{canvas.dirty.x1, canvas.dirty.y1, canvas.dirty.x2, canvas.dirty.y2} : PixelBox{};
    const PixelBox all = changed.bounds();
    boxAdd(dirty, all);
    if (!dirty.empty()) {
        canvas.dirty.x1 = dirty.x1, canvas.dirty.y1 = dirty.y1, canvas.dirty.x2 = dirty.x2, canvas.dirty.y2 = dirty.y2;
        if (!all.empty()) ++canvas.version;
    }
    return changed;
}
