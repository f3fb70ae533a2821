// stats.cpp - the per-panel numbers as text.
#include "stats.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// The columns of every run, and those of a run that asked what comes next.
constexpr std::size_t plainColumns = 11;
constexpr std::size_t columnCount = 13;
using Row = std::array<std::string, columnCount>;

// The header rows, made when a table is: the words live in the program's read-only data.
Row tableHeader() {
    return {"panel",        "fill",      "steps",           "pixels",    "spans", "fillable reads", "plots",
            "peak waiting", "time (ms)", "stack/level (B)", "held (ms)", "asked", "right"};
}
Row csvHeader() {
    return {"panel",        "fill",    "steps",           "pixels",  "spans", "fillable_reads", "plots",
            "peak_waiting", "time_ms", "stack_per_level", "held_ms", "asked", "right"};
}

// How many columns the records have: the questions' two where any record has them.
std::size_t columnsOf(const std::vector<PanelStats>& stats) {
    for (const PanelStats& s : stats)
        if (s.asked >= 0) return columnCount;
    return plainColumns;
}
constexpr std::size_t nameColumn = 1;  // the one column of text; the others hold numbers

Row cellsOf(const PanelStats& s) {
    return {std::to_string(s.panel),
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
            std::to_string(std::max(0LL, s.right))};
}

std::string padded(const std::string& text, std::size_t width, bool leftAligned) {
    const std::string fill(width - std::min(width, text.size()), ' ');
    return leftAligned ? text + fill : fill + text;
}

// A trailing blank column would leave spaces at the line's end; the last column is a number,
// right-aligned, so none do.
std::string tableLine(const Row& row, const std::array<std::size_t, columnCount>& widths, std::size_t columns) {
    std::string line;
    for (std::size_t c = 0; c < columns; ++c) {
        if (c > 0) line += "  ";
        line += padded(row[c], widths[c], c == nameColumn);
    }
    return line + "\n";
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

std::string csvLine(const Row& row, std::size_t columns) {
    std::string line;
    for (std::size_t c = 0; c < columns; ++c) line += (c > 0 ? "," : "") + csvField(row[c]);
    return line + "\n";
}

}  // namespace

std::string formatMilliseconds(double ms) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", ms);
    std::string s = text;
    if (s.find('.') == std::string::npos) return s;  // inf, nan
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string formatStatsTable(const std::vector<PanelStats>& stats) {
    std::vector<Row> rows{tableHeader()};
    for (const PanelStats& s : stats) rows.push_back(cellsOf(s));
    std::array<std::size_t, columnCount> widths{};
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < columnCount; ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string table;
    const std::size_t columns = columnsOf(stats);
    for (const Row& row : rows) table += tableLine(row, widths, columns);
    return table;
}

std::string formatStatsCsv(const std::vector<PanelStats>& stats) {
    const std::size_t columns = columnsOf(stats);
    std::string csv = csvLine(csvHeader(), columns);
    for (const PanelStats& s : stats) csv += csvLine(cellsOf(s), columns);
    return csv;
}
