// stats.cpp - the per-panel numbers as text.
#include "stats.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;

// The columns of every run; the questions' two of a run that asked what comes next; the first
// wrong answer's one more of a be-the-fill run.
constexpr std::size_t plainColumns = 11, askedColumns = 13, simulateColumns = 14;

// The header rows, made when a table is: the words live in the program's read-only data.
Row tableHeader() {
    return {"panel",        "fill",      "steps",           "pixels",    "spans", "fillable reads", "plots",
            "peak waiting", "time (ms)", "stack/level (B)", "held (ms)", "asked", "right",          "first wrong"};
}
Row csvHeader() {
    return {"panel",        "fill",    "steps",           "pixels",  "spans", "fillable_reads", "plots",
            "peak_waiting", "time_ms", "stack_per_level", "held_ms", "asked", "right",          "first_wrong"};
}

// How many columns the records have: the questions' where any record has them, the first wrong
// answer's where any record has one.
std::size_t columnsOf(const std::vector<PanelStats>& stats) {
    std::size_t columns = plainColumns;
    for (const PanelStats& s : stats) {
        if (s.firstWrong >= 0) return simulateColumns;
        if (s.asked >= 0) columns = askedColumns;
    }
    return columns;
}
constexpr std::size_t nameColumn = 1;  // the one column of text; the others hold numbers

// A record that asked nothing shows 0 of 0; no first wrong answer is an empty cell.
Row cellsOf(const PanelStats& s, std::size_t columns) {
    Row row{std::to_string(s.panel),
            s.fill,
            std::to_string(s.steps),
            std::to_string(s.pixels),
            std::to_string(s.spans),
            std::to_string(s.fillableReads),
            std::to_string(s.plots),
            std::to_string(s.peakWaiting),
            formatMilliseconds(s.timeMs),
            std::to_string(s.stackPerLevel),
            formatMilliseconds(s.heldMs),
            std::to_string(std::max(0LL, s.asked)),
            std::to_string(std::max(0LL, s.right)),
            s.firstWrong > 0 ? std::to_string(s.firstWrong) : ""};
    row.resize(columns);
    return row;
}

Row headerOf(Row header, std::size_t columns) {
    header.resize(columns);
    return header;
}

std::string padded(const std::string& text, std::size_t width, bool leftAligned) {
    // The min keeps the unsigned subtraction from wrapping: a text of 6 in a width of 4 gets no
    // blanks and is not cut.
    const std::string fill(width - std::min(width, text.size()), ' ');
    return leftAligned ? text + fill : fill + text;
}

// The last column is a number, right-aligned; an empty last cell (no first wrong answer) would
// leave spaces at the line's end: they go.
std::string tableLine(const Row& row, const std::vector<std::size_t>& widths) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0) line += "  ";
        line += padded(row[c], widths[c], c == nameColumn);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    // Quotes inside are doubled, so a"b,c becomes "a""b,c".
    for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

std::string csvLine(const Row& row) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) line += (c > 0 ? "," : "") + csvField(row[c]);
    return line + "\n";
}

}  // namespace

std::string formatMilliseconds(double ms) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", ms);
    std::string s = text;
    if (s.find('.') == std::string::npos) return s;  // inf, nan
    // The point stops the erasing before the whole part's zeros: 1500.000 becomes 1500. and then
    // 1500.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    // A tiny negative such as -0.0001 prints as -0.000 and is stripped to -0.
    return s == "-0" ? "0" : s;
}

std::string formatStatsTable(const std::vector<PanelStats>& stats) {
    const std::size_t columns = columnsOf(stats);
    std::vector<Row> rows{headerOf(tableHeader(), columns)};
    for (const PanelStats& s : stats) rows.push_back(cellsOf(s, columns));
    std::vector<std::size_t> widths(columns);
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string table;
    for (const Row& row : rows) table += tableLine(row, widths);
    return table;
}

std::string formatStatsCsv(const std::vector<PanelStats>& stats) {
    const std::size_t columns = columnsOf(stats);
    std::string csv = csvLine(headerOf(csvHeader(), columns));
    for (const PanelStats& s : stats) csv += csvLine(cellsOf(s, columns));
    return csv;
}
