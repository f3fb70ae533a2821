// composer.cpp - the canvas: the screen, the waiting points over it, the status strip beside it.
//
// The strip is a grid of text cells: a table of the four panels where it is wide enough (78
// cells), else a card per panel (two side by side where 50 cells fit, like the panels), then
// the keys line. A composition formats the status into a new grid and draws only the cells
// that differ from the grid already drawn, so a status that changes every step costs a few
// glyphs a frame, and the dirty box covers just them.
#include "composer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "font.h"

namespace {

constexpr int glyph = 8;              // font pixels of a cell, across and down
constexpr int rowPitch = 10;          // font pixels from one text row to the next: 2 above the glyph
constexpr int minCanvasColumns = 30;  // the longest item that is never split, and a margin
constexpr int keySeparator = 3;       // spaces between two items of the keys line

// Colours of the strip (palette indices).
constexpr std::uint8_t black = 0, cyan = 3, darkGrey = 8, grey = 7, white = 15, yellow = 14, lightCyan = 11;
constexpr int indent = 2;  // the keys line starts under the panels' names

// The table's columns, one row a panel; a strip narrower than the table shows cards instead.
struct Column {
    const char* header;
    int width;  // cells, the space before the next column included
    bool right;
};
constexpr Column columns[] = {
    {"fill", 13, false}, {"state", 8, false},  {"steps", 9, true}, {"painted", 12, true},
    {"reads", 10, true}, {"waiting", 9, true}, {"peak", 8, true},  {"time", 10, true},
};
constexpr int columnCount = sizeof columns / sizeof columns[0];

// The table's width in cells, the last column's trailing space left out.
constexpr int tableWidth() {
    int width = -1;
    for (const Column& c : columns) width += c.width;
    return width;
}

// A card: one panel's status down a few rows, for strips too narrow for the table.
constexpr int cardWidth = 24, cardRows = 7, cardGap = 2;
constexpr const char* cardLabels[] = {"steps", "painted", "reads", "waiting", "peak", "time"};

// How the panels' status is laid out in a strip of `width` cells.
enum class StatusForm { table, cardsSideBySide, cardsInAColumn };
StatusForm statusForm(int width) {
    if (width >= tableWidth()) return StatusForm::table;
    return width >= 2 * cardWidth + cardGap ? StatusForm::cardsSideBySide : StatusForm::cardsInAColumn;
}

// Rows of the panels' status, and the blank row after them when the cards need one.
int statusRowCount(int width) {
    switch (statusForm(width)) {
        case StatusForm::table: return 5;
        case StatusForm::cardsSideBySide: return 2 * (cardRows + 1);
        case StatusForm::cardsInAColumn: return 4 * (cardRows + 1);
    }
    return 0;
}

const char* stateName(FillState state) {
    switch (state) {
        case FillState::waiting: return "waiting";
        case FillState::running: return "running";
        case FillState::paused: return "paused";
        case FillState::done: return "done";
    }
    return "";
}

std::string number(long value) { return std::to_string(value); }

std::string seconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

// The text of column c for panel p.
std::string cellText(const ViewState& view, int p, int c) {
    const PanelStatus& s = view.panels[static_cast<std::size_t>(p)];
    switch (c) {
        case 0: return std::string(p == view.activePanel ? "\x10 " : "  ") + (s.shortName ? s.shortName : "");
        case 1: return stateName(s.state);
        case 2: return number(s.steps);
        case 3: return number(s.painted) + (p == 4 ? " spans" : " px");
        case 4: return number(s.reads);
        case 5: return number(s.waiting);
        case 6: return number(s.peakWaiting);
        default: return seconds(s.pacedMs);
    }
}

std::uint8_t stateColour(FillState state) {
    switch (state) {
        case FillState::waiting: return darkGrey;
        case FillState::running: return white;
        case FillState::paused: return yellow;
        case FillState::done: return grey;
    }
    return grey;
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

void putColumn(StripRow& row, int at, int c, const std::string& text, std::uint8_t colour) {
    const int width = columns[c].width - 1;
    const int pad = columns[c].right ? std::max(0, width - static_cast<int>(text.size())) : 0;
    put(row, at + pad, text, colour);
}

std::uint8_t panelColour(const ViewState& view, int p) {
    const PanelStatus& s = view.panels[static_cast<std::size_t>(p)];
    const int colour = view.panelColours[static_cast<std::size_t>(p)];
    if (s.state == FillState::waiting || colour < 0) return s.state == FillState::waiting ? darkGrey : white;
    return static_cast<std::uint8_t>(lightVariant(colour));
}

// The colour of a panel's numbers: the active panel's stand out, a waiting one's recede.
std::uint8_t valueColour(const ViewState& view, int p) {
    if (p == view.activePanel) return white;
    return view.panels[static_cast<std::size_t>(p)].state == FillState::waiting ? darkGrey : grey;
}

void putTable(std::vector<StripRow>& rows, const ViewState& view, int width) {
    StripRow header(static_cast<std::size_t>(width));
    std::array<StripRow, 4> lines;
    lines.fill(StripRow(static_cast<std::size_t>(width)));
    int at = 0;
    for (int c = 0; c < columnCount; ++c) {
        putColumn(header, at, c, c == 0 ? std::string("  ") + columns[0].header : columns[c].header, cyan);
        for (int p = 1; p <= 4; ++p) {
            const FillState state = view.panels[static_cast<std::size_t>(p)].state;
            const std::uint8_t colour = c == 0   ? panelColour(view, p)
                                        : c == 1 ? stateColour(state)
                                                 : valueColour(view, p);
            putColumn(lines[static_cast<std::size_t>(p - 1)], at, c, cellText(view, p, c), colour);
        }
        at += columns[c].width;
    }
    rows.push_back(std::move(header));
    for (StripRow& line : lines) rows.push_back(std::move(line));
}

// Panel p's card into rows from `top`, cell `left`: name and state, then a value a row.
void putCard(std::vector<StripRow>& rows, const ViewState& view, int p, int top, int left) {
    const FillState state = view.panels[static_cast<std::size_t>(p)].state;
    StripRow& first = rows[static_cast<std::size_t>(top)];
    put(first, left, cellText(view, p, 0), panelColour(view, p));
    put(first, left + columns[0].width, stateName(state), stateColour(state));
    for (int i = 0; i < cardRows - 1; ++i) {
        StripRow& row = rows[static_cast<std::size_t>(top) + 1 + static_cast<std::size_t>(i)];
        put(row, left + 2, cardLabels[i], state == FillState::waiting ? darkGrey : cyan);
        const std::string value = cellText(view, p, i + 2);
        put(row, left + cardWidth - static_cast<int>(value.size()), value, valueColour(view, p));
    }
}

void putCards(std::vector<StripRow>& rows, const ViewState& view, int width) {
    const bool sideBySide = statusForm(width) == StatusForm::cardsSideBySide;
    const std::size_t first = rows.size();
    rows.resize(first + static_cast<std::size_t>(statusRowCount(width)), StripRow(static_cast<std::size_t>(width)));
    for (int p = 1; p <= 4; ++p) {
        const int slot = sideBySide ? (p - 1) / 2 : p - 1;
        const int left = sideBySide && p % 2 == 0 ? cardWidth + cardGap : 0;
        putCard(rows, view, p, static_cast<int>(first) + slot * (cardRows + 1), left);
    }
}

// One item of the keys line: parts of text, each with its colour.
struct Part {
    std::string text;
    std::uint8_t colour;
};
using Item = std::vector<Part>;

int itemLength(const Item& item) {
    int n = 0;
    for (const Part& part : item) n += static_cast<int>(part.text.size());
    return n;
}

// The scene editor's buttons, in place of the speed and the fills' keys.
std::vector<Item> editItems() {
    return {{{"edit", yellow}},
            {{"left", white}, {" draw", grey}},
            {{"right", white}, {" erase", grey}},
            {{"middle", white}, {" start", grey}},
            {{"Enter", white}, {" run", grey}}};
}

std::vector<Item> keyItems(const ViewState& view, const std::string& speed) {
    if (view.editing) return editItems();
    std::vector<Item> items{{{"speed ", grey}, {speed + (view.stepMode ? " step" : ""), lightCyan}}};
    if (view.finished) {
        items.push_back({{"done: press a key to leave", yellow}});
        return items;
    }
    // While a fill is paused, any key but the space resumes it.
    const bool paused = view.activePanel >= 1 && view.activePanel <= 4 &&
                        view.panels[static_cast<std::size_t>(view.activePanel)].state == FillState::paused;
    if (paused) items.push_back({{"key", white}, {" resume", grey}});  // no longer than the next
    else items.push_back({{"space", white}, {" pause", grey}});
    items.push_back({{"+", white}, {" faster", grey}});
    items.push_back({{"-", white}, {" slower", grey}});
    items.push_back({{"Ctrl+C", white}, {" quit", grey}});
    return items;
}

// Lays the items out in rows of `width` cells, wrapping between items; the rows used.
int putItems(std::vector<StripRow>* rows, const std::vector<Item>& items, int width) {
    int row = 0, at = indent;
    if (rows) rows->push_back(StripRow(static_cast<std::size_t>(width)));
    for (const Item& item : items) {
        const int length = itemLength(item);
        if (at > indent && at + keySeparator + length > width) {
            ++row;
            at = indent;
            if (rows) rows->push_back(StripRow(static_cast<std::size_t>(width)));
        } else if (at > indent) {
            at += keySeparator;
        }
        for (const Part& part : item)
            at = rows ? put(rows->back(), at, part.text, part.colour) : at + static_cast<int>(part.text.size());
    }
    return row + 1;
}

int keyRowCount(int width) {
    ViewState running, finished;
    running.stepMode = finished.stepMode = true;
    finished.finished = true;
    const std::string longest = "1/64";
    return std::max({putItems(nullptr, keyItems(running, longest), width),
                     putItems(nullptr, keyItems(finished, longest), width), putItems(nullptr, editItems(), width)});
}

// Draws one cell into the canvas: its glyph in its colour on black, fontScale pixels a dot.
void drawCell(Framebuffer& canvas, const CanvasLayout& layout, int row, int column, StripCell cell) {
    const int s = layout.fontScale;
    const int left = layout.strip.x + glyph * s / 2 + column * glyph * s;
    const int top = layout.strip.y + row * rowPitch * s + (rowPitch - glyph) * s;
    const std::uint8_t* bits = font8x8[cell.character];
    for (int fy = 0; fy < glyph; ++fy) {
        for (int dy = 0; dy < s; ++dy) {
            std::uint8_t* out = &canvas.pixels[static_cast<std::size_t>(top + fy * s + dy) * canvas.pitch +
                                               static_cast<std::size_t>(left)];
            for (int fx = 0; fx < glyph; ++fx, out += s)
                std::memset(out, (bits[fy] & (0x80 >> fx)) ? cell.colour : black, static_cast<std::size_t>(s));
        }
    }
}

CanvasBox cellBox(const CanvasLayout& layout, int row, int column) {
    const int s = layout.fontScale;
    const int left = layout.strip.x + glyph * s / 2 + column * glyph * s;
    const int top = layout.strip.y + row * rowPitch * s + (rowPitch - glyph) * s;
    return {left, top, left + glyph * s - 1, top + glyph * s - 1};
}

// Copies the screen's box (screen coordinates) into the canvas, marked pixels in their colour.
CanvasBox copyScreen(Composer& composer, const Framebuffer& screen, const CanvasBox& box) {
    const PixelRect& at = composer.layout.screen;
    const bool marks = !composer.markCount.empty();
    for (int y = box.y1; y <= box.y2; ++y) {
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
        for (std::size_t i = 0; i < n; ++i)
            if (composer.markCount[from + i]) out[i] = composer.markColour[from + i];
    }
    return {at.x + box.x1, at.y + box.y1, at.x + box.x2, at.y + box.y2};
}

CanvasBox drawStrip(Composer& composer) {
    CanvasBox changed;
    const CanvasLayout& layout = composer.layout;
    if (layout.place == StripPlace::none) return changed;
    std::vector<StripRow> text = stripText(composer.view, layout.columns);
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

}  // namespace

void boxAdd(CanvasBox& box, const CanvasBox& more) {
    if (more.empty()) return;
    if (box.empty()) {
        box = more;
        return;
    }
    box = {std::min(box.x1, more.x1), std::min(box.y1, more.y1), std::max(box.x2, more.x2), std::max(box.y2, more.y2)};
}

int stripRowCount(int width) { return statusRowCount(width) + keyRowCount(width); }

std::vector<StripRow> stripText(const ViewState& view, int width) {
    std::vector<StripRow> rows;
    if (statusForm(width) == StatusForm::table) putTable(rows, view, width);
    else putCards(rows, view, width);
    putItems(&rows, keyItems(view, view.speed), width);
    rows.resize(static_cast<std::size_t>(stripRowCount(width)), StripRow(static_cast<std::size_t>(width)));
    return rows;
}

std::string stripRowString(const StripRow& row) {
    std::string text;
    for (const StripCell& cell : row) text += static_cast<char>(cell.character);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string windowTitleText(const ViewState& view) {
    std::string title = "Fest\xC3\xB4 program";
    if (view.editing) return title + " - " + view.editHelp;
    if (view.finished) return title + " - done";
    if (view.activePanel < 1 || view.activePanel > 4) return title;
    const PanelStatus& s = view.panels[static_cast<std::size_t>(view.activePanel)];
    const char* name = s.name && *s.name ? s.name : (s.shortName ? s.shortName : "");
    return title + " - " + name + ": " + stateName(s.state);
}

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

CanvasLayout stripLayout(int screenW, int screenH, StripPlace place, int fontScale, int columnsWide) {
    if (place == StripPlace::none) return plainLayout(screenW, screenH);
    const int s = fontScale, cell = glyph * s, margin = cell / 2;
    CanvasLayout layout;
    layout.place = place;
    layout.fontScale = s;
    if (place == StripPlace::below) {
        layout.width = std::max(screenW, minCanvasColumns * cell + 2 * margin);
        layout.columns = (layout.width - 2 * margin) / cell;
        layout.rows = stripRowCount(layout.columns);
        layout.strip = {0, screenH, layout.width, layout.rows * rowPitch * s};
        layout.height = screenH + layout.strip.h;
        layout.screen = {(layout.width - screenW) / 2, 0, screenW, screenH};
        return layout;
    }
    layout.columns = std::max(minCanvasColumns, columnsWide);
    layout.rows = stripRowCount(layout.columns);
    layout.strip = {screenW, 0, layout.columns * cell + 2 * margin, layout.rows * rowPitch * s};
    layout.width = screenW + layout.strip.w;
    layout.height = std::max(screenH, layout.strip.h);
    layout.screen = {0, (layout.height - screenH) / 2, screenW, screenH};
    return layout;
}

Scale fitScale(int w, int h, PixelSize area, bool wholeScale) {
    Scale scale = long(area.w) * h <= long(area.h) * w ? Scale{area.w, w} : Scale{area.h, h};
    if (wholeScale && scale.num >= scale.den) scale = {scale.num / scale.den, 1};
    return scale;
}

namespace {
// a < b, as fractions.
bool smaller(Scale a, Scale b) { return a.num * b.den < b.num * a.den; }

// The smallest font scale whose glyphs are minGlyph pixels high in area (else the one that
// makes them largest), the screen's scale with it, and whether the glyphs are large enough.
CanvasLayout bestFontScale(int screenW, int screenH, StripPlace place, int columnsWide, PixelSize area, bool wholeScale,
                           int minGlyph, Scale& shown, bool& readable) {
    CanvasLayout best;
    Scale bestGlyph{0, 1};
    readable = false;
    for (int s = 1; s <= 64 && !readable; ++s) {
        const CanvasLayout layout = stripLayout(screenW, screenH, place, s, columnsWide);
        const Scale scale = fitScale(layout.width, layout.height, area, wholeScale);
        const Scale glyphSize{scale.num * glyph * s, scale.den};
        if (smaller(bestGlyph, glyphSize)) best = layout, bestGlyph = glyphSize, shown = scale;
        readable = !smaller(glyphSize, Scale{minGlyph, 1});
    }
    return best;
}
}  // namespace

// Readable candidates before the others, then the larger screen, then the smaller canvas.
CanvasLayout chooseLayout(int screenW, int screenH, PixelSize area, bool wholeScale, int minGlyph) {
    struct Candidate {
        StripPlace place;
        int columns;
    };
    // Beside: as wide as the table, as two cards side by side, as one card.
    const Candidate candidates[] = {{StripPlace::below, 0},
                                    {StripPlace::beside, tableWidth()},
                                    {StripPlace::beside, 2 * cardWidth + cardGap},
                                    {StripPlace::beside, minCanvasColumns}};
    CanvasLayout best;
    Scale bestShown{0, 1};
    bool bestReadable = false;
    for (const Candidate& c : candidates) {
        Scale shown;
        bool readable = false;
        const CanvasLayout layout =
            bestFontScale(screenW, screenH, c.place, c.columns, area, wholeScale, minGlyph, shown, readable);
        const bool tie = readable == bestReadable && !smaller(bestShown, shown) && !smaller(shown, bestShown);
        const bool smallerCanvas = long(layout.width) * layout.height < long(best.width) * best.height;
        if ((readable && !bestReadable) || (readable == bestReadable && smaller(bestShown, shown)) ||
            (tie && smallerCanvas))
            best = layout, bestShown = shown, bestReadable = readable;
    }
    return best;
}

Composer* theProgramComposer = nullptr;

Composer& makeProgramComposer() {
    theProgramComposer = new Composer;
    return *theProgramComposer;
}

void composerOpen(Composer& composer, int screenW, int screenH, const CanvasLayout& layout) {
    composer.open = true;
    composer.layout = layout;
    composer.canvas.resize(layout.width, layout.height);  // black, all of it dirty
    const bool marks = layout.place != StripPlace::none;
    const std::size_t pixels = marks ? static_cast<std::size_t>(screenW) * static_cast<std::size_t>(screenH) : 0;
    composer.markCount.assign(pixels, 0);
    composer.markColour.assign(pixels, 0);
    composer.markBox = {0, 0, screenW - 1, screenH - 1};  // the first composition copies it all
    composer.fresh = true;
    composer.shownText.assign(static_cast<std::size_t>(layout.rows),
                              StripRow(static_cast<std::size_t>(layout.columns)));
    composer.viewChanged = true;
    for (int r = 0; r < layout.rows; ++r)  // cells that stay blank are black already
        for (int c = 0; c < layout.columns; ++c)
            composer.shownText[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {' ', 0};
}

void composerClose(Composer& composer) {
    composer.open = false;
    composer.canvas = Framebuffer{};
    composer.markCount = {};
    composer.markColour = {};
    composer.shownText = {};
}

bool composerShowsMarks(const Composer& composer) { return composer.open && !composer.markCount.empty(); }

void composerMark(Composer& composer, const CanvasBox& box, int colour, bool waiting) {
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

bool composerPending(const Composer& composer, const Framebuffer& screen) {
    return composer.open && (composer.fresh || screen.isDirty() || !composer.markBox.empty() || composer.viewChanged);
}

CanvasBox CanvasChange::bounds() const {
    CanvasBox all = screen;
    boxAdd(all, strip);
    return all;
}

StripStates stripStatesOf(const ViewState& view) {
    StripStates states;
    for (std::size_t panel = 0; panel < view.panels.size(); ++panel) states.states[panel] = view.panels[panel].state;
    states.speed = view.speed;
    states.stepMode = view.stepMode;
    states.finished = view.finished;
    return states;
}

namespace {
// A new state at once, new counts once the interval has passed (or the clock went back).
bool stripDue(Composer& composer, std::uint64_t nowUs) {
    if (nowUs == composeUntimed || composer.fresh) return true;
    if (stripStatesOf(composer.view) != composer.shownStates) return true;
    return nowUs < composer.stripDrawnUs || nowUs - composer.stripDrawnUs >= stripIntervalUs;
}
}  // namespace

CanvasChange composeCanvas(Composer& composer, Framebuffer& screen, std::uint64_t nowUs) {
    CanvasChange changed;
    if (!composer.open) return changed;
    CanvasBox fromScreen = composer.markBox;
    if (screen.isDirty()) boxAdd(fromScreen, {screen.dirtyX1, screen.dirtyY1, screen.dirtyX2, screen.dirtyY2});
    if (!fromScreen.empty()) changed.screen = copyScreen(composer, screen, fromScreen);
    screen.markClean();
    composer.markBox = {};
    if (composer.viewChanged && stripDue(composer, nowUs)) {
        changed.strip = drawStrip(composer);
        composer.viewChanged = false;
        composer.shownStates = stripStatesOf(composer.view);
        composer.stripDrawnUs = nowUs;
    }
    if (composer.fresh) changed = {{0, 0, composer.canvas.width - 1, composer.canvas.height - 1}, {}};
    composer.fresh = false;
    Framebuffer& canvas = composer.canvas;
    CanvasBox dirty =
        canvas.isDirty() ? CanvasBox{canvas.dirtyX1, canvas.dirtyY1, canvas.dirtyX2, canvas.dirtyY2} : CanvasBox{};
    const CanvasBox all = changed.bounds();
    boxAdd(dirty, all);
    if (!dirty.empty()) {
        canvas.dirtyX1 = dirty.x1, canvas.dirtyY1 = dirty.y1, canvas.dirtyX2 = dirty.x2, canvas.dirtyY2 = dirty.y2;
        if (!all.empty()) ++canvas.version;
    }
    return changed;
}
