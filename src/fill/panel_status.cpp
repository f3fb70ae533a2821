// panel_status.cpp - the strip's and the title's words, from the fills' statuses.
//
// A step changes one panel's counts: only that panel's row is formatted and handed over
// (viewSetRow); anything else hands the whole content over.
#include "panel_status.h"

#include <cstdio>

#include "fills.h"

namespace {

// Colours of the strip (palette indices).
constexpr std::uint8_t cyan = 3, grey = 7, darkGrey = 8, yellow = 14, white = 15;

// The table's columns; a strip narrower than the table shows cards instead. The fill's column
// is lazy as the counts are: the mark of the active fill moves at every turn of a race, and a
// state's change, which shows at once, redraws it with the rest.
std::vector<ViewColumn> statusColumns() {
    return {
        {{"  fill", cyan}, 13, false, true}, {{"state", cyan}, 8, false, false}, {{"steps", cyan}, 9, true, true},
        {{"painted", cyan}, 12, true, true}, {{"reads", cyan}, 10, true, true},  {{"waiting", cyan}, 9, true, true},
        {{"peak", cyan}, 8, true, true},     {{"time", cyan}, 10, true, true},
    };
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

std::uint8_t stateColour(FillState state) {
    switch (state) {
        case FillState::waiting: return darkGrey;
        case FillState::running: return white;
        case FillState::paused: return yellow;
        case FillState::done: return grey;
    }
    return grey;
}

std::string seconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

// A panel's name in the light variant of its colour; a waiting one's recedes.
std::uint8_t nameColour(const PanelStatus& s, int panel) {
    if (s.state == FillState::waiting) return darkGrey;
    return static_cast<std::uint8_t>(lightVariant(fillOfPanel(panel).colour));
}

// The colour of a panel's numbers: the active panel's stand out, a waiting one's recede.
std::uint8_t valueColour(const StatusBoard& board, int panel) {
    if (panel == board.activePanel) return white;
    return board.panels[static_cast<std::size_t>(panel)].state == FillState::waiting ? darkGrey : grey;
}

ViewRow rowOf(const StatusBoard& board, int panel) {
    const PanelStatus& s = board.panels[static_cast<std::size_t>(panel)];
    const std::uint8_t value = valueColour(board, panel);
    ViewRow row;
    row.labelColour = s.state == FillState::waiting ? darkGrey : cyan;
    row.cells = {
        {std::string(panel == board.activePanel ? "\x10 " : "  ") + (s.shortName ? s.shortName : ""),
         nameColour(s, panel)},
        {stateName(s.state), stateColour(s.state)},
        {std::to_string(s.steps), value},
        {std::to_string(s.painted) + " " + fillOfPanel(panel).paintedUnit, value},
        {std::to_string(s.reads), value},
        {std::to_string(s.waiting), value},
        {std::to_string(s.peakWaiting), value},
        {seconds(s.pacedMs), value},
    };
    return row;
}

// The keys of pace, or the end.
std::vector<ViewItem> keyItems(const StatusBoard& board, const std::string& speed) {
    const KeyWords& words = board.keys;
    ViewItem speedItem = words.speedLabel;
    speedItem.push_back({speed + (board.stepMode ? words.stepSuffix : ""), words.factorColour});
    std::vector<ViewItem> items{speedItem};
    if (board.finished) {
        items.push_back(words.done);
        return items;
    }
    const bool paused = board.activePanel >= 1 && board.activePanel <= 4 &&
                        board.panels[static_cast<std::size_t>(board.activePanel)].state == FillState::paused;
    items.push_back(paused ? words.resume : words.pause);
    items.insert(items.end(), words.others.begin(), words.others.end());
    return items;
}

// Every keys line the strip must have room for: the longest speed, with and without the end,
// and the editor's buttons.
std::vector<std::vector<ViewItem>> keysToFit(const StatusBoard& board) {
    StatusBoard running, finished;
    running.keys = finished.keys = board.keys;
    running.stepMode = finished.stepMode = true;
    finished.finished = true;
    const std::string longest = "1/64";
    return {keyItems(running, longest), keyItems(finished, longest), board.keys.editButtons};
}

std::string titleOf(const StatusBoard& board) {
    if (board.editing) return board.title + " - " + board.editHelp;
    if (board.finished) return board.title + " - done";
    if (board.activePanel < 1 || board.activePanel > 4) return board.title;
    const PanelStatus& s = board.panels[static_cast<std::size_t>(board.activePanel)];
    const char* name = s.name && *s.name ? s.name : (s.shortName ? s.shortName : "");
    return board.title + " - " + name + ": " + stateName(s.state);
}

const char* phaseOf(const StatusBoard& board) {
    if (board.editing) return "editing";
    if (board.finished) return "done";
    const bool paused = board.activePanel >= 1 && board.activePanel <= 4 &&
                        board.panels[static_cast<std::size_t>(board.activePanel)].state == FillState::paused;
    if (paused) return "paused";
    return board.stepMode ? "stepping" : "running";
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): what the viewer was told
StatusBoard told;

void handOver() { viewSetContent(viewContentOf(told)); }

// A fill's own news (its state, the active panel, the speed) is formatted only for a viewer
// that shows it: headless with no recording, a fill's start and end cost nothing. The board
// keeps it, and the next hand-over sends it all.
void handOverIfShown() {
    if (viewShown()) handOver();
}
}  // namespace

ViewContent viewContentOf(const StatusBoard& board) {
    ViewContent content;
    content.columns = statusColumns();
    content.keysToFit = keysToFit(board);
    for (int panel = 1; panel <= 4; ++panel) content.rows[static_cast<std::size_t>(panel)] = rowOf(board, panel);
    content.keys = board.editing ? board.keys.editButtons : keyItems(board, board.speed);
    content.title = titleOf(board);
    content.phase = phaseOf(board);
    return content;
}

void viewBeginWords(const std::string& title, const KeyWords& keys) {
    told.title = title;
    told.keys = keys;
    handOver();
}

void viewSetPanel(int panel, const PanelStatus& status) {
    if (panel < 1 || panel > 4) return;
    const FillEntry& fill = fillOfPanel(panel);
    PanelStatus& kept = told.panels[static_cast<std::size_t>(panel)];
    const bool sameState = kept.state == status.state;
    kept = status;
    kept.name = fill.name;
    kept.shortName = fill.shortName;
    if (!viewShown()) return;
    // Counts alone change one row; a state may change the keys line and the title too.
    if (sameState) viewSetRow(panel, rowOf(told, panel));
    else handOver();
}

void viewSetActivePanel(int panel) {
    told.activePanel = panel >= 1 && panel <= 4 ? panel : 0;
    handOverIfShown();
}

void viewSetSpeed(const char* factor, bool stepMode) {
    told.speed = factor ? factor : "";
    told.stepMode = stepMode;
    handOverIfShown();
}

void viewSetFinished() {
    told.finished = true;
    told.activePanel = 0;
    handOver();
}

void viewSetEditing(bool editing, const std::string& help) {
    told.editing = editing;
    told.editHelp = editing ? help : "";
    viewShowCursor(editing);
    handOver();
}
