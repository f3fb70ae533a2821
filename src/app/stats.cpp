// stats.cpp - the per-panel numbers as text.
#include "stats.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr std::size_t columnCount = 11, scoreColumns = 3;
using Row = std::vector<std::string>;

bool anyScored(const std::vector<PanelStats>& stats) {
    return std::any_of(stats.begin(), stats.end(), [](const PanelStats& s) { return s.scored; });
}

// The header rows, made when a table is: the words live in the program's read-only data.
Row tableHeader() {
    return {"panel", "fill",         "steps",     "pixels",          "spans",    "fillable reads",
            "plots", "peak waiting", "time (ms)", "stack/level (B)", "held (ms)"};
}
Row csvHeader() {
    return {"panel", "fill",         "steps",   "pixels",          "spans",  "fillable_reads",
            "plots", "peak_waiting", "time_ms", "stack_per_level", "held_ms"};
}
constexpr std::size_t nameColumn = 1;  // the one column of text; the others hold numbers

Row scoreCells(const PanelStats& s) {
    if (!s.scored) return {"0", "0", ""};
    return {std::to_string(s.asked), std::to_string(s.right), s.firstWrong > 0 ? std::to_string(s.firstWrong) : ""};
}

Row cellsOf(const PanelStats& s, bool scores) {
    Row row{std::to_string(s.panel),      s.fill,
            std::to_string(s.steps),      std::to_string(s.pixels),
            std::to_string(s.spans),      std::to_string(s.fillableReads),
            std::to_string(s.plots),      std::to_string(s.peakWaiting),
            formatMilliseconds(s.timeMs), std::to_string(s.stackPerLevel),
            formatMilliseconds(s.heldMs)};
    if (scores) {
        const Row score = scoreCells(s);
        row.insert(row.end(), score.begin(), score.end());
    }
    return row;
}

Row withScores(Row header, bool scores, std::initializer_list<const char*> names) {
    if (scores) header.insert(header.end(), names.begin(), names.end());
    return header;
}

std::string padded(const std::string& text, std::size_t width, bool leftAligned) {
    const std::string fill(width - std::min(width, text.size()), ' ');
    return leftAligned ? text + fill : fill + text;
}

// A trailing blank column would leave spaces at the line's end; the last column is a number,
// right-aligned, so none do.
// An empty last cell (no first wrong answer) would leave spaces at the line's end: they go.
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
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string formatStatsTable(const std::vector<PanelStats>& stats) {
    const bool scores = anyScored(stats);
    std::vector<Row> rows{withScores(tableHeader(), scores, {"asked", "right", "first wrong"})};
    for (const PanelStats& s : stats) rows.push_back(cellsOf(s, scores));
    std::vector<std::size_t> widths(columnCount + (scores ? scoreColumns : 0));
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string table;
    for (const Row& row : rows) table += tableLine(row, widths);
    return table;
}

std::string formatStatsCsv(const std::vector<PanelStats>& stats) {
    const bool scores = anyScored(stats);
    std::string csv = csvLine(withScores(csvHeader(), scores, {"asked", "right", "first_wrong"}));
    for (const PanelStats& s : stats) csv += csvLine(cellsOf(s, scores));
    return csv;
}
