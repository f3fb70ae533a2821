// code_view.cpp - the fill's file as the pane shows it, and where the fill is in it.
//
// A long line wraps at a space where it can, its further rows indented beneath it, so that every
// character of the file is shown; the pane scrolls to keep the highlighted line in view.
#include "code_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scheduler.h"

namespace {
// Colours (palette indices): every text at least 4.5:1 against its background.
constexpr std::uint8_t blue = 1, cyan = 3, grey = 7, lightCyan = 11, yellow = 14, white = 15;
constexpr char waitMark = '\x10';  // a triangle pointing right, in code page 437

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

// A line's rows at `width` cells: broken after a space in the second half of a row where there is
// one, the further rows indented four past the line's own indent.
std::vector<std::string> wrapLine(std::string_view line, int width) {
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    const std::string more(std::min<std::size_t>(indent + 4, static_cast<std::size_t>(width / 2)), ' ');
    std::vector<std::string> rows;
    std::string_view rest = line;
    do {
        const std::size_t room = static_cast<std::size_t>(width) - (rows.empty() ? 0 : more.size());
        std::size_t take = rest.size();
        if (take > room) {
            const std::size_t space = rest.substr(0, room).rfind(' ');
            take = space != std::string_view::npos && space >= room / 2 ? space + 1 : room;
        }
        rows.push_back((rows.empty() ? "" : more) + std::string(rest.substr(0, take)));
        rest = rest.substr(take);
    } while (!rest.empty());
    return rows;
}

bool isComment(std::string_view line) {
    const std::size_t at = line.find_first_not_of(' ');
    return at != std::string_view::npos && line.substr(at, 2) == "//";
}

int digitsOf(std::size_t n) { return static_cast<int>(std::to_string(n).size()); }

// A line's rows: its number (on the first row) and mark, then its text.
void addLine(ViewCode& code, std::string_view line, int number, const CodeFocus& focus, int digits, int columns) {
    const bool called = number == focus.callLine, waits = number == focus.waitLine;
    const std::uint8_t textColour = called ? white : waits ? yellow : isComment(line) ? grey : white;
    const std::vector<std::string> rows = wrapLine(line, std::max(8, columns - digits - 1));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string label = r == 0 ? std::to_string(number) : "";
        label.insert(0, static_cast<std::size_t>(digits) - label.size(), ' ');
        ViewCodeRow row;
        row.background = called ? blue : 0;
        row.parts = {{label, called ? white : cyan},
                     {std::string(1, waits && r == 0 ? waitMark : ' '), yellow},
                     {rows[r], textColour}};
        code.rows.push_back(std::move(row));
    }
}

ViewItem headingOf(const CodeFocus& focus, int columns) {
    ViewItem heading{{std::string(focus.file->name), lightCyan}};
    if (focus.depth < 0) return heading;
    const std::string depth = "depth " + std::to_string(focus.depth);
    const int gap = columns - static_cast<int>(focus.file->name.size() + depth.size());
    heading.push_back({std::string(static_cast<std::size_t>(std::max(1, gap)), ' '), white});
    heading.push_back({depth, white});
    return heading;
}

std::string pointText(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

// Points in a row, each after a space.
std::string pointsText(const std::vector<Point>& points, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += " " + pointText(points[i].x, points[i].y);
    return text;
}

std::vector<std::string> openCallNotes(const FillRun& run, int shown) {
    const auto count = static_cast<long>(run.calls.size());
    std::vector<std::string> notes{"open calls: " + std::to_string(count) + ", innermost first"};
    const long listed = std::min<long>(count, shown);
    for (long i = 0; i < listed; ++i) {
        const OpenCall& call = run.calls[static_cast<std::size_t>(count - 1 - i)];
        const std::uint_least32_t line = i == 0 ? run.observed.callLine : call.line;
        notes.push_back(" " + pointText(call.x, call.y) + " at line " + std::to_string(line));
    }
    if (count > listed) notes.push_back(" ... and " + std::to_string(count - listed) + " more");
    return notes;
}

std::vector<std::string> heldNotes(const FillRun& run, int shown) {
    // The first `shown` and the last `shown` points, counting the rest.
    std::vector<Point> first, last;
    long count = 0;
    const auto keep = static_cast<std::size_t>(shown);
    for (const PointNode* node = *run.observed.held; node != nullptr; node = node->next, ++count) {
        if (first.size() < keep) {
            first.push_back(node->data);
            continue;
        }
        last.push_back(node->data);
        if (last.size() > keep) last.erase(last.begin());
    }
    std::vector<std::string> notes{"holds " + std::to_string(count) + (count == 1 ? " point" : " points") +
                                   (count > 0 ? ", next out first:" : "")};
    if (!first.empty()) notes.push_back(pointsText(first, 0, first.size()));
    if (const long between = count - static_cast<long>(first.size() + last.size()); between > 0)
        notes.push_back(" ... " + std::to_string(between) + " more ...");
    if (!last.empty()) notes.push_back(pointsText(last, 0, last.size()));
    return notes;
}

// The file that the run's wait is in, found once per file name the compiler gave.
const EmbeddedFile* fileOfWait(CodeBoard& board, const FillRun& run) {
    const char* name = run.waitPlace.file_name();
    if (name != board.waitFile) {
        board.waitFile = name;
        board.file = fillSourceAt(name);
    }
    return board.file;
}
}  // namespace

const EmbeddedFile* fillSourceAt(std::string_view path) {
    for (const EmbeddedFile& file : fillSourceFiles()) {
        if (!path.ends_with(file.name)) continue;
        const std::size_t before = path.size() - file.name.size();
        if (before == 0 || path[before - 1] == '/') return &file;
    }
    return nullptr;
}

std::vector<std::string> codeViewNotes(const FillRun& run, int shown) {
    if (run.nesting.depth > 0 && run.nesting.watched) return openCallNotes(run, shown);
    if (run.nesting.depth == 0 && run.observed.held != nullptr) return heldNotes(run, shown);
    return {};
}

bool codeViewKnowsFile(const FillRun& run) { return fillSourceAt(run.waitPlace.file_name()) != nullptr; }

ViewCode codeViewOf(const CodeFocus& focus, int columns) {
    ViewCode code;
    if (!focus.file) return code;
    code.heading = headingOf(focus, columns);
    if (focus.operation != nullptr) code.rows.push_back(ViewCodeRow{{{std::string("at ") + focus.operation, yellow}}});
    for (const std::string& note : focus.notes) code.rows.push_back(ViewCodeRow{{{note, lightCyan}}});
    if (!code.rows.empty()) code.rows.push_back(ViewCodeRow{{{"", white}}});
    const std::vector<std::string_view> lines = linesOf(focus.file->text);
    const int digits = digitsOf(lines.size());
    const int focusLine = focus.callLine > 0 ? focus.callLine : focus.waitLine;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (number == focusLine) code.focus = static_cast<int>(code.rows.size());
        addLine(code, lines[i], number, focus, digits, columns);
    }
    return code;
}

void codeViewConfigure(bool shown, bool reserve) {
    CodeBoard& board = codeBoard();
    board = CodeBoard{};
    board.reserved = shown || reserve;
    viewReserveCode(board.reserved ? codePaneColumns : 0);
    schedulePolicy().showCode = shown;
}

void codeViewToggle() {
    CodeBoard& board = codeBoard();
    if (!board.reserved) return;
    schedulePolicy().showCode = !schedulePolicy().showCode;
    if (!schedulePolicy().showCode) {
        viewSetCode(ViewCode{});  // blank; what it last showed is kept for showing it again
        return;
    }
    // The key may come while the fill is held (paused, stepping) or after it: the pane shows at
    // once where the fill is, or where the last one ended, not only from the next wait on.
    fillRun().timer.everyStep = true;  // pace tells progress, which tells the pane
    refreshPlainSteps(fillRun());
    const FillRun* run = board.run != nullptr ? board.run : fillRun().panel > 0 ? &fillRun() : nullptr;
    if (run != nullptr) {
        board.told = CodeFocus{};
        codeViewAtWait(*run);
    } else if (board.told.file != nullptr) {
        viewSetCode(codeViewOf(board.told, codePaneColumns));
    }
}

bool codeViewShown() { return schedulePolicy().showCode; }

// Out of line and off the hot path: reached through a step's counts (progressCountStep).
[[gnu::noinline, gnu::cold]] void codeViewAtWait(const FillRun& run) {
    CodeBoard& board = codeBoard();
    if (board.run != nullptr && board.run != &run) return;
    if (!viewShowsCode()) return;
    board.run = &run;
    CodeFocus focus;
    focus.file = fileOfWait(board, run);
    focus.waitLine = static_cast<int>(run.waitPlace.line());
    if (focus.file) focus.callLine = static_cast<int>(run.observed.callLine);
    if (run.nesting.depth > 0) focus.depth = run.nesting.depth;  // a recursive fill's level
    if (run.heldAt != nullptr) {
        focus.operation = run.heldAt;
    } else if (paceSmallSteps()) {
        focus.operation = "pace";
        focus.callLine = focus.waitLine;
    }
    // The console's list of what waits, while the fill is held at every step.
    if (focus.file && paceConsole() && (focus.operation != nullptr || paceStepMode()))
        focus.notes = codeViewNotes(run, 3);
    if (focus == board.told) return;
    // The same lines at a new depth (a recursive fill's every step): the heading alone.
    const bool sameLines = focus.file == board.told.file && focus.callLine == board.told.callLine &&
                           focus.waitLine == board.told.waitLine && focus.operation == board.told.operation &&
                           focus.notes == board.told.notes;
    board.told = focus;
    if (sameLines && focus.file) viewSetCodeHeading(headingOf(focus, codePaneColumns));
    else viewSetCode(codeViewOf(focus, codePaneColumns));
}

void codeViewRunEnds(const FillRun& run) {
    CodeBoard& board = codeBoard();
    if (board.run != &run) return;
    board.run = nullptr;
    // A recursive fill that has returned is no level deep, whatever its last wait's depth was.
    if (board.told.depth <= 0 || board.told.file == nullptr) return;
    board.told.depth = 0;
    if (schedulePolicy().showCode) viewSetCodeHeading(headingOf(board.told, codePaneColumns));
}

void codeViewRunGivenUp(const FillRun& run) {
    CodeBoard& board = codeBoard();
    if (board.run == &run) board.run = nullptr;
}

void codeViewForget() {
    CodeBoard& board = codeBoard();
    board.run = nullptr;
    board.told = CodeFocus{};
    viewSetCode(ViewCode{});
}

CodeFocus codeViewFocus() { return codeBoard().told; }

void codeViewShowAgain(const CodeFocus& focus) {
    CodeBoard& board = codeBoard();
    board.run = nullptr;
    board.told = focus;
    if (schedulePolicy().showCode) viewSetCode(codeViewOf(focus, codePaneColumns));
}
