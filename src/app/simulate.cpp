// simulate.cpp - be the fill: the fill's own order on a small grid, and the student's session.
//
// The order is read from the fill as it runs: the small-step hook (the containers' observer's
// `called`) hears every call the fill makes, so a plot or a drawColumn is heard before it paints,
// when what the fill holds is what it held before that paint; what the paint covered is read from
// the screen at the next call (or at the end). The run's record is a Recorder, a FillRun with the
// order beside it, so that the hook finds it through fillRun() alone. The recursive fills' open
// calls are kept only while a console's hook is installed (deep_stack.h): the unseen run installs
// one that no key ever reaches (a run unseen reads no key), and puts back the one before.
#include "simulate.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "clock.h"
#include "code_view.h"
#include "fills.h"
#include "graph.h"
#include "keyboard.h"
#include "layout.h"
#include "page_words.h"
#include "panel_status.h"
#include "pixel_access.h"
#include "pointer.h"
#include "progress.h"
#include "run_stats.h"
#include "scheduler.h"
#include "screen_config.h"
#include "trace.h"

namespace {

constexpr std::uint8_t darkGrey = 8, grey = 7, lightGreen = 10, lightCyan = 11, lightRed = 12, lightMagenta = 13,
                       yellow = 14, white = 15;
constexpr int cellCount = simulateColumns * simulateRows;

bool isWall(int x, int y) {
    return simulateGrid.at(static_cast<std::size_t>(y)).at(static_cast<std::size_t>(x)) == '#';
}
bool inGrid(int x, int y) { return x >= 0 && x < simulateColumns && y >= 0 && y < simulateRows; }
int cellIndex(int x, int y) { return y * simulateColumns + x; }

// The unseen run's record: the fill's, with the order it is making beside it.
struct Recorder : FillRun {
    SimulateOrder* order = nullptr;
    std::vector<std::uint8_t> painted;  // per grid cell: in the fill colour as the last paint left it
    bool pending = false;               // a paint was heard and has not been read back yet
};

bool paintedNow(int x, int y) { return getpixel(x, y) == static_cast<unsigned>(fillColour); }

// The cells the last paint covered, read back from the screen, into the last answer.
void readBack(Recorder& r) {
    r.pending = false;
    SimulateAnswer& a = r.order->answers.back();
    int minY = simulateRows, maxY = -1, column = -1;
    for (int y = 0; y < simulateRows; ++y)
        for (int x = 0; x < simulateColumns; ++x) {
            std::uint8_t& was = r.painted[static_cast<std::size_t>(cellIndex(x, y))];
            if (was || !paintedNow(x, y)) continue;
            was = 1;
            a.cells.push_back(cellIndex(x, y));
            a.x = x, a.y = y;
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            // A span's centre column lies on the start's grid of columns, lineThickness apart.
            if (a.span && (x - simulateStartX) % lineThickness == 0) column = x;
        }
    a.top = a.bottom = a.y;
    if (!a.span || column < 0) return;
    a.x = column, a.y = r.scanStartY, a.top = minY, a.bottom = maxY;
    // The band's cells, walls included: the band paints them whatever they held.
    a.cells.clear();
    for (int y = a.top; y <= a.bottom; ++y)
        for (int x = column - lineThickness / 2; x <= column + lineThickness / 2; ++x)
            if (inGrid(x, y)) a.cells.push_back(cellIndex(x, y));
}

void heard(const char* operation) {
    auto& r = static_cast<Recorder&>(fillRun());
    if (r.pending) readBack(r);
    const std::string_view op = operation;
    if (op != "plot" && op != "drawColumn") return;
    SimulateAnswer a;
    a.span = op == "drawColumn";
    a.held = codeViewNotes(r, simulateHintShown);
    r.order->answers.push_back(std::move(a));
    r.pending = true;
}

ConsoleVerdict noKey(void*, int) { return ConsoleVerdict::ignored; }

}  // namespace

void simulateDrawSmallGrid() {
    const int side = simulateMargin * 2;
    setviewport(0, 0, simulateColumns + side - 1, simulateRows + side - 1, 1);
    for (int y = 0; y < simulateRows + side; ++y)
        for (int x = 0; x < simulateColumns + side; ++x) {
            const int gx = x - simulateMargin, gy = y - simulateMargin;
            putpixel(x, y, !inGrid(gx, gy) || isWall(gx, gy) ? fillColour : 0);
        }
    setviewport(simulateMargin, simulateMargin, simulateMargin + simulateColumns - 1, simulateMargin + simulateRows - 1,
                1);
}

namespace {}  // namespace

std::string simulateParse(const std::string& text, int& panel) {
    for (const FillEntry& fill : fillTable)
        if (text == fill.shortName || text == fill.name) {
            panel = fill.panel;
            return "";
        }
    std::string names;
    for (const FillEntry& fill : fillTable)
        names += std::string(names.empty() ? "" : ", ") + fill.shortName + " or " + fill.name;
    return "--simulate " + text + ": expected a fill's name: " + names;
}

SimulateOrder simulateOrder(int panel) {
    SimulateOrder order;
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    cleardevice();
    setlinestyle(0, 0, 3);
    activatePanel(panels[static_cast<std::size_t>(panel)]);
    simulateDrawSmallGrid();
    Recorder r;
    r.dry = true;
    r.order = &order;
    r.painted.assign(cellCount, 0);
    for (int y = 0; y < simulateRows; ++y)
        for (int x = 0; x < simulateColumns; ++x) r.painted[static_cast<std::size_t>(cellIndex(x, y))] = isWall(x, y);
    r.observed.called = heard;
    const ConsoleHook before = schedulePolicy().console;
    if (!paceConsole()) paceSetConsole(ConsoleHook{noKey, nullptr, nullptr});
    const int trace = std::exchange(traceOutput, traceOff);
    runAside(r, fillOfPanel(panel).fill, simulateStartX, simulateStartY);
    traceOutput = trace;
    paceSetConsole(before);
    if (r.pending) readBack(r);
    order.counts = r.counts;
    order.peak = r.observed.peak;
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    cleardevice();
    return order;
}

bool simulateAccepts(const SimulateAnswer& want, int x, int y) {
    if (!want.span) return x == want.x && y == want.y;
    return y >= want.top && y <= want.bottom && std::abs(x - want.x) <= 1;
}

SimulateGeometry simulateGeometry(int width, int height) {
    constexpr int edge = 2;
    SimulateGeometry g;
    g.cell = std::max(1, std::min((width - 2 * edge) / simulateColumns, (height - 2 * edge) / simulateRows));
    g.left = (width - g.cell * simulateColumns) / 2;
    g.top = (height - g.cell * simulateRows) / 2;
    return g;
}

namespace {

enum class CellMark : std::uint8_t { none, right, wrong, cross };

// The student's session: the order, the cells as painted so far, the cursor, the score.
struct Session {
    int panel = 1;
    SimulateOrder order;
    SimulateGeometry g;
    std::vector<std::uint8_t> painted;  // per cell
    std::vector<CellMark> marks;        // the last answer's rings and cross
    std::size_t next = 0;               // answers given
    long right = 0, firstWrong = 0;
    int cursorX = simulateStartX, cursorY = simulateStartY;
    bool hint = false, help = false, console = false;
    std::string lastWords;     // what the last answer was, for the title
    std::string firstWrongAt;  // the first wrong answer and the fill's, for the end box
};

const FillEntry& fillOf(const Session& s) { return fillOfPanel(s.panel); }

void fillBox(int x1, int y1, int x2, int y2, int colour) {
    setcolor(colour);
    for (int y = y1; y <= y2; ++y) line(x1, y, x2, y);
}

void frameBox(int x1, int y1, int x2, int y2, int width, int colour) {
    for (int i = 0; i < width; ++i) {
        setcolor(colour);
        rectangle(x1 + i, y1 + i, x2 - i, y2 - i);
    }
}

// One cell as it stands: wall, open or painted; the start; the last answer's marks; the cursor.
void drawCell(const Session& s, int x, int y) {
    const int c = s.g.cell, x1 = s.g.left + x * c, y1 = s.g.top + y * c, x2 = x1 + c - 1, y2 = y1 + c - 1;
    const auto i = static_cast<std::size_t>(cellIndex(x, y));
    const int ring = std::max(1, c / 8);
    if (s.painted[i]) fillBox(x1, y1, x2, y2, fillOf(s).colour);
    else fillBox(x1, y1, x2, y2, isWall(x, y) ? grey : 0);
    setcolor(darkGrey);
    rectangle(x1, y1, x2, y2);
    if (x == simulateStartX && y == simulateStartY && !s.painted[i])
        fillBox(x1 + c / 3, y1 + c / 3, x2 - c / 3, y2 - c / 3, white);
    switch (s.marks[i]) {
        case CellMark::right: frameBox(x1 + 1, y1 + 1, x2 - 1, y2 - 1, ring, lightGreen); break;
        case CellMark::wrong: frameBox(x1 + 1, y1 + 1, x2 - 1, y2 - 1, ring, lightMagenta); break;
        case CellMark::cross:
            for (int d = -ring / 2; d <= ring / 2; ++d) {
                setcolor(lightRed);
                line(x1 + 2 + d, y1 + 2, x2 - 2 + d, y2 - 2);
                line(x2 - 2 + d, y1 + 2, x1 + 2 + d, y2 - 2);
            }
            break;
        case CellMark::none: break;
    }
    if (x == s.cursorX && y == s.cursorY) frameBox(x1, y1, x2, y2, ring, white);
}

void drawGrid(const Session& s) {
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setlinestyle(0, 0, 1);
    cleardevice();
    for (int y = 0; y < simulateRows; ++y)
        for (int x = 0; x < simulateColumns; ++x) drawCell(s, x, y);
}

std::string cellText(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

ViewItem keyItem(const char* key, const char* effect) { return {{key, white}, {effect, grey}}; }

std::vector<ViewItem> answeringKeys(const Session& s) {
    const FillEntry& fill = fillOf(s);
    return {{{"be the fill", yellow}},
            {{fill.shortName, fill.stripColour},
             {" " + std::to_string(s.next) + "/" + std::to_string(s.order.answers.size()), white}},
            {{"right ", grey}, {std::to_string(s.right), white}},
            keyItem("click Enter", " paint"),
            keyItem("h", " hint"),
            keyItem("?", " keys"),
            keyItem("Esc", " end")};
}

std::vector<ViewItem> endKeys(const Session& s) {
    const FillEntry& fill = fillOf(s);
    return {{{"be the fill", yellow}},
            {{fill.shortName, fill.stripColour},
             {" " + std::to_string(s.right) + " right of " + std::to_string(s.next), white}},
            keyItem("r", " replay"),
            keyItem("any key", " leave")};
}

std::string titleOf(const Session& s) {
    return std::string("be the fill: ") + fillOf(s).name + " " + std::to_string(s.next) + "/" +
           std::to_string(s.order.answers.size());
}

std::vector<ViewItem> hintLines(const Session& s) {
    const FillEntry& fill = fillOf(s);
    std::vector<ViewItem> lines{
        {{std::string("hint: what ") + fill.name + " holds before answer " + std::to_string(s.next + 1), yellow}}};
    const std::vector<std::string>& held = s.order.answers[s.next].held;
    if (held.empty()) lines.push_back({{"nothing yet: it paints its start first", lightCyan}});
    for (const std::string& note : held) lines.push_back({{note, lightCyan}});
    return lines;
}

std::vector<ViewItem> helpLines(const Session& s) {
    std::vector<ViewItem> lines{{{"keys: be the fill", yellow}}};
    const auto line = [&](const char* keys, const char* does) {
        std::string padded = keys;
        padded.resize(std::max<std::size_t>(padded.size(), 14), ' ');
        lines.push_back({{padded, white}, {does, grey}});
    };
    line("left click", fillOf(s).fill == fillSpans ? "pick the next span (a cell of its band)" : "paint that cell");
    line("arrows Enter", "move the cursor, paint its cell");
    line("h", "what the fill holds now");
    line("? F1", "this help on or off");
    line("Esc", s.console ? "end now: the score, then back" : "end now: the score");
    line("Ctrl+C", "quit at once (exit 255)");
    return lines;
}

void showWords(const Session& s) {
    viewSetSimulating(true, answeringKeys(s), titleOf(s) + (s.lastWords.empty() ? "" : "; " + s.lastWords));
    if (s.help) viewSetOverlay(helpLines(s));
    else if (s.hint && s.next < s.order.answers.size()) viewSetOverlay(hintLines(s));
    else viewSetOverlay({});
}

// The last answer's marks go; each cell they were on is drawn again.
void clearMarks(Session& s) {
    for (int i = 0; i < cellCount; ++i) {
        if (s.marks[static_cast<std::size_t>(i)] == CellMark::none) continue;
        s.marks[static_cast<std::size_t>(i)] = CellMark::none;
        drawCell(s, i % simulateColumns, i / simulateColumns);
    }
}

// The session's numbers for --stats, as they stand: the unseen run's counts and the score so far.
PanelStats scoredRow(const Session& s) {
    PanelStats row;
    const PixelCounts& c = s.order.counts;
    row.panel = s.panel;
    row.fill = fillOf(s).name;
    row.steps = c.steps;
    row.pixels = c.plots + c.bandPixels;
    row.spans = c.spans;
    row.fillableReads = c.reads;
    row.plots = c.plots;
    row.peakWaiting = s.order.peak;
    row.asked = static_cast<long long>(s.next);
    row.right = s.right;
    row.firstWrong = s.firstWrong;
    return row;
}

// The student's answer at cell (x, y): checked against the fill's next paint, which is made.
void answer(Session& s, int x, int y) {
    clearMarks(s);
    const SimulateAnswer& want = s.order.answers[s.next];
    const bool ok = simulateAccepts(want, x, y);
    ++s.next;
    if (ok) ++s.right;
    else if (s.firstWrong == 0) s.firstWrong = static_cast<long>(s.next);
    for (const int cell : want.cells) {
        s.painted[static_cast<std::size_t>(cell)] = 1;
        s.marks[static_cast<std::size_t>(cell)] = ok ? CellMark::right : CellMark::wrong;
    }
    if (!ok) s.marks[static_cast<std::size_t>(cellIndex(x, y))] = CellMark::cross;
    const std::string at = want.span ? "span at x " + std::to_string(want.x) + " from y " + std::to_string(want.top) +
                                           " to " + std::to_string(want.bottom)
                                     : cellText(want.x, want.y);
    s.lastWords = ok ? "right: " + at : "wrong: " + cellText(x, y) + ", the fill painted " + at;
    if (!ok && s.firstWrong == static_cast<long>(s.next))
        s.firstWrongAt = "you painted " + cellText(x, y) + ", the fill " + at;
    for (const int cell : want.cells) drawCell(s, cell % simulateColumns, cell / simulateColumns);
    drawCell(s, x, y);
    statsSetSimulated(scoredRow(s));
}

void moveCursor(Session& s, int dx, int dy) {
    const int wasX = s.cursorX, wasY = s.cursorY;
    s.cursorX = std::clamp(s.cursorX + dx, 0, simulateColumns - 1);
    s.cursorY = std::clamp(s.cursorY + dy, 0, simulateRows - 1);
    drawCell(s, wasX, wasY);
    drawCell(s, s.cursorX, s.cursorY);
}

// The cell under screen point (x, y): false off the grid.
bool cellAt(const Session& s, int x, int y, int& cx, int& cy) {
    if (x < s.g.left || y < s.g.top) return false;
    cx = (x - s.g.left) / s.g.cell, cy = (y - s.g.top) / s.g.cell;
    return inGrid(cx, cy);
}

// A key, a key without a character as 256 plus its second code.
int readSessionKey() {
    const std::uint8_t code = readKey();  // a break request ends the program here
    if (code != extendedKeyPrefix) return code;
    return keyPressed() ? 256 + readKey() : 256;
}

constexpr int upKey = 256 + 72, downKey = 256 + 80, leftArrow = 256 + leftKey, rightArrow = 256 + rightKey,
              f1 = 256 + f1Key;

// Answers until the last one, or Esc.
void answerAll(Session& s) {
    while (s.next < s.order.answers.size()) {
        showWords(s);
        PointerEvent event;
        bool clicked = false;
        while (!clicked && pointerEvent(event)) {
            int cx = 0, cy = 0;
            if (event.action != PointerAction::press || event.button != 1 || !cellAt(s, event.x, event.y, cx, cy))
                continue;
            moveCursor(s, cx - s.cursorX, cy - s.cursorY);
            answer(s, cx, cy);
            clicked = true;
        }
        if (clicked) continue;
        if (!keyPressed()) {
            waitForInput();
            continue;
        }
        const int key = readSessionKey();
        const bool helpKey = key == '?' || key == f1;
        s.help = helpKey && !s.help;
        if (key == 'h' || key == 'H') s.hint = !s.hint;
        else if (key == enterKey) answer(s, s.cursorX, s.cursorY);
        else if (key == upKey) moveCursor(s, 0, -1);
        else if (key == downKey) moveCursor(s, 0, 1);
        else if (key == leftArrow) moveCursor(s, -1, 0);
        else if (key == rightArrow) moveCursor(s, 1, 0);
        else if (key == escKey) return;
    }
}

std::vector<ViewItem> endLines(const Session& s) {
    const FillEntry& fill = fillOf(s);
    std::vector<ViewItem> lines{
        {{std::string("be the fill: ") + fill.name +
              (s.next < s.order.answers.size() ? ", ended at answer " + std::to_string(s.next) : ", done"),
          yellow}},
        {{"score: " + std::to_string(s.right) + " right of " + std::to_string(s.next) + " asked (the fill paints " +
              std::to_string(s.order.answers.size()) + ")",
          white}}};
    lines.push_back(
        {{s.firstWrong > 0 ? "first wrong: answer " + std::to_string(s.firstWrong) + " (" + s.firstWrongAt + ")"
                           : std::string(s.next > 0 ? "no answer wrong" : "no answer given"),
          s.firstWrong > 0 ? lightRed : lightGreen}});
    lines.push_back({{"r", white}, {" replays the true order; any other key leaves", grey}});
    return lines;
}

// The true order painted again from the empty grid, a paint at a time.
void replay(Session& s) {
    std::fill(s.painted.begin(), s.painted.end(), 0);
    std::fill(s.marks.begin(), s.marks.end(), CellMark::none);
    viewSetOverlay({});
    drawGrid(s);
    std::vector<int> last;
    for (const SimulateAnswer& a : s.order.answers) {
        for (const int cell : last) s.marks[static_cast<std::size_t>(cell)] = CellMark::none;
        for (const int cell : last) drawCell(s, cell % simulateColumns, cell / simulateColumns);
        for (const int cell : a.cells) {
            s.painted[static_cast<std::size_t>(cell)] = 1;
            s.marks[static_cast<std::size_t>(cell)] = CellMark::right;
            drawCell(s, cell % simulateColumns, cell / simulateColumns);
        }
        last = a.cells;
        delayMs(a.span ? 250 : 50);
    }
    for (const int cell : last) s.marks[static_cast<std::size_t>(cell)] = CellMark::none;
    for (const int cell : last) drawCell(s, cell % simulateColumns, cell / simulateColumns);
}

// The end box until a key; r replays and asks again.
void endOfSession(Session& s) {
    for (;;) {
        viewSetSimulating(true, endKeys(s), titleOf(s) + " - done", true);
        viewSetOverlay(endLines(s));
        writeScreenshot();  // the session's picture is on disk while its last key is awaited
        PointerEvent event;
        while (pointerEvent(event)) {}
        if (!keyPressed()) waitForInput();
        while (pointerEvent(event)) {}
        if (!keyPressed()) continue;
        const int key = readSessionKey();
        if (key != 'r' && key != 'R') return;
        replay(s);
    }
}

}  // namespace

std::vector<std::vector<ViewItem>> simulateKeysToFit() {
    Session s;
    s.order.answers.resize(999);
    s.next = 999, s.right = 999;
    std::vector<std::vector<ViewItem>> lines;
    for (const FillEntry& fill : fillTable) {
        s.panel = fill.panel;
        lines.push_back(answeringKeys(s));
        lines.push_back(endKeys(s));
    }
    return lines;
}

SimulateScore runSimulation(int panel, bool console) {
    // No fill of the demonstration runs now: the strip names all four as not started, and the code
    // pane shows none of them.
    progressStartRun(fillNames());
    codeViewForget();
    viewClearMarks();
    viewSetFinished(false);
    Session s;
    s.panel = panel;
    s.console = console;
    s.order = simulateOrder(panel);
    s.g = simulateGeometry(getmaxx() + 1, getmaxy() + 1);
    s.painted.assign(cellCount, 0);
    s.marks.assign(cellCount, CellMark::none);
    screenshotFollowsScreen();
    pageSetPointTarget(s.g.cell);  // a page shows a cell no smaller than a fingertip
    drawGrid(s);
    statsSetSimulated(scoredRow(s));  // an end from here on (a break too) gives the session's numbers
    answerAll(s);
    s.hint = s.help = false;
    endOfSession(s);
    viewSetOverlay({});
    viewSetSimulating(false);
    pageSetPointTarget(0);
    return SimulateScore{panel, static_cast<long>(s.next), s.right, s.firstWrong};
}
