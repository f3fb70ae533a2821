// panel_status.cpp - the strip's and the title's words, from the fills' statuses.
//
// A step changes one panel's counts: that panel's row is only marked stale (viewRowStale), and
// formatted when the strip is drawn; anything else hands the whole content over. Every colour here reads on the
// strip's black at a contrast of 4.5:1 or more: no dark grey, no blue.
#include "panel_status.h"

#include <cstdio>
#include <string>
#include <utility>

#include "fills.h"
#include "page_setup.h"
#include "pixel_access.h"
#include "predict.h"

namespace {

// Colours of the strip (palette indices); each reads on the strip's black at 4.5:1 or more.
constexpr std::uint8_t cyan = 3, grey = 7, lightGreen = 10, lightRed = 12, lightMagenta = 13, yellow = 14, white = 15;

// The table's columns; a strip narrower than the table shows cards instead. The fill's column
// is lazy as the counts are: the mark of the active fill moves at every turn of a race, and a
// state's change, which shows at once, redraws it with the rest.
std::vector<ViewColumn> statusColumns() {
    return {
        {{"  fill", cyan}, 13, false, true}, {{"state", cyan}, 12, false, false},   {{"steps", cyan}, 7, true, true},
        {{"painted", cyan}, 11, true, true}, {{"reads", cyan}, 8, true, true},      {{"waiting", cyan}, 9, true, true},
        {{"peak", cyan}, 7, true, true},     {{"time+held", cyan}, 12, true, true},
    };
}

const char* stateName(FillState state) {
    switch (state) {
        case FillState::waiting: return "not started";
        case FillState::running: return "running";
        case FillState::paused: return "paused";
        case FillState::done: return "done";
    }
    return "";
}

std::uint8_t stateColour(FillState state) {
    switch (state) {
        case FillState::waiting: return grey;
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

// The fill's own time, and what keys held it after a "+" where they did: "5.2 s", "5.2+370 s".
// A 4-hour fill held for hours still fits the column: "15300+9000 s".
std::string timeAndHeld(double ownMs, double heldMs) {
    if (heldMs < 50.0) return seconds(ownMs);
    char text[48];
    const double own = ownMs / 1000.0, held = heldMs / 1000.0;
    std::snprintf(text, sizeof text, "%.*f+%.*f s", own < 1000.0 ? 1 : 0, own, held < 100.0 ? 1 : 0, held);
    return text;
}

// The colour of a panel's numbers: the active panel's stand out.
std::uint8_t valueColour(const StatusBoard& board, int panel) { return panel == board.activePanel ? white : grey; }

// A panel's row, in its fill's words from the fill table (whether or not its fill has begun).
// A fill under way is held as the whole schedule is: in step mode it steps, and a pause (a
// race's space holds all four) holds it too, whichever fill took the space.
ViewRow rowOf(const StatusBoard& board, int panel) {
    const PanelStatus& s = board.panels[static_cast<std::size_t>(panel)];
    const FillEntry& fill = fillOfPanel(panel);
    const std::uint8_t value = valueColour(board, panel);
    const bool underWay = s.state == FillState::running || s.state == FillState::paused;
    bool held = false;
    for (const PanelStatus& other : board.panels) held = held || other.state == FillState::paused;
    const FillState state = underWay && held ? FillState::paused : s.state;
    ViewRow row;
    row.labelColour = cyan;
    row.cells = {
        {std::string(panel == board.activePanel ? "\x10 " : "  ") + fill.shortName, fill.stripColour},
        underWay && board.stepMode ? ViewText{"stepping", yellow} : ViewText{stateName(state), stateColour(state)},
        {std::to_string(s.steps), value},
        {std::to_string(s.painted) + " " + fill.paintedUnit, value},
        {std::to_string(s.reads), value},
        {std::to_string(s.waiting), value},
        {std::to_string(s.peakWaiting), value},
        {timeAndHeld(s.ownMs, s.heldMs), value},
    };
    return row;
}

bool activePaused(const StatusBoard& board) {
    return board.activePanel >= 1 && board.activePanel <= 4 &&
           board.panels[static_cast<std::size_t>(board.activePanel)].state == FillState::paused;
}

// The mode's name, the speed (but while editing), and the keys that work in the mode.
std::vector<ViewItem> keyItems(const KeyWords& words, StripMode mode, const std::string& speed) {
    const auto m = static_cast<std::size_t>(mode);
    std::vector<ViewItem> items{words.modeNames[m]};
    if (mode != StripMode::editing) {
        ViewItem speedItem = words.speedLabel;
        speedItem.push_back({speed, words.factorColour});
        items.push_back(speedItem);
    }
    items.insert(items.end(), words.modeKeys[m].begin(), words.modeKeys[m].end());
    return items;
}

// Each fill's score in a run that asks: right of asked, in the fill's colour.
std::vector<ViewItem> scoreItems(long most = -1) {
    if (!predictAsked() && most < 0) return {};
    std::vector<ViewItem> items;
    for (const FillEntry& fill : fillTable) {
        const PredictScore score = most < 0 ? predictScore(fill.panel) : PredictScore{most, most};
        if (score.asked == 0) continue;
        ViewItem item{{fill.shortName, fill.stripColour},
                      {" " + std::to_string(score.right) + "/" + std::to_string(score.asked), white}};
        if (items.empty()) item.insert(item.begin(), {"right ", grey});
        items.push_back(item);
    }
    return items;
}

// The keys line while a question is open: what is asked and how it is answered.
std::vector<ViewItem> questionItems(int panel, PredictKind kind) {
    const FillEntry& fill = fillOfPanel(panel);
    const char* asked = kind == PredictKind::pixel   ? ": which pixel is painted next?"
                        : kind == PredictKind::point ? ": which point is taken out next?"
                                                     : ": in which column is the next span?";
    std::vector<ViewItem> items{{{fill.shortName, fill.stripColour}, {asked, white}},
                                {{"arrows+Enter or click", white}, {": answer", grey}},
                                {{"other keys", white}, {": pass", grey}}};
    if (paceConsole()) items.push_back({{"p", white}, {" stop asking", grey}});
    return items;
}

std::vector<ViewItem> verdictItems(bool right) {
    std::vector<ViewItem> items{right ? ViewItem{{"right", lightGreen}, {": ringed green", grey}}
                                      : ViewItem{{"wrong", lightRed}, {": ringed red, the true one white", grey}}};
    items.push_back(paceStepMode() ? ViewItem{{"a key", white}, {": the step", grey}}
                                   : ViewItem{{"any key or click", white}, {": go on", grey}});
    return items;
}

// Every keys line the strip must have room for: each mode's, with the longest speed; where the
// questions have room, the longest question and verdict; where the scores are on the keys line,
// with every fill's score.
std::vector<std::vector<ViewItem>> keysToFit(const StatusBoard& board) {
    const KeyWords& words = board.keys;
    std::vector<std::vector<ViewItem>> lines;
    const std::vector<ViewItem> scores = board.scoreOnKeys ? scoreItems(99999) : std::vector<ViewItem>{};
    for (std::size_t m = 0; m < stripModeCount; ++m) {
        lines.push_back(keyItems(words, static_cast<StripMode>(m), "1/64"));
        lines.back().insert(lines.back().end(), scores.begin(), scores.end());
    }
    if (!board.questionRoom) return lines;
    for (std::vector<ViewItem> line : {questionItems(4, PredictKind::column), verdictItems(false)}) {
        line.insert(line.begin(), words.modeNames[static_cast<std::size_t>(StripMode::stepping)]);
        line.insert(line.end(), scores.begin(), scores.end());
        lines.push_back(line);
    }
    return lines;
}

// What the marks over the screen mean: the paint, the last step, the walls; what waits, each
// fill's meaning in its fill's colour; then each fill's caption in English.
std::vector<std::vector<ViewItem>> legendLines() {
    std::vector<std::vector<ViewItem>> lines{{{{"painted", white}, {" solid", grey}},
                                              {{"last step", lightMagenta}, {" ringed", grey}},
                                              {{"walls", white}, {" edged dark grey", grey}}}};
    std::vector<ViewItem> waiting{{{"waiting", white}, {" light:", grey}}};
    std::vector<ViewItem> captions;
    for (const FillEntry& fill : fillTable) {
        waiting.push_back({{fill.waitingMeaning, fill.stripColour}});
        captions.push_back(
            {{std::string(fill.shortName) + ":", fill.stripColour}, {std::string(" ") + fill.captionMeaning, grey}});
    }
    lines.push_back(waiting);
    lines.push_back(captions);
    return lines;
}

// The sentence as items, one a clause (up to its ";"), which the strip sets apart and wraps
// between where it is narrow.
std::vector<ViewItem> narrationLine(const std::string& sentence) {
    std::vector<ViewItem> items;
    std::size_t from = 0;
    while (from < sentence.size()) {
        std::size_t end = sentence.find("; ", from);
        const std::size_t next = end == std::string::npos ? sentence.size() : end + 2;
        end = end == std::string::npos ? sentence.size() : end + 1;
        items.push_back({{sentence.substr(from, end - from), white}});
        from = next;
    }
    return items;
}

const char* titleState(const StatusBoard& board, const PanelStatus& s) {
    return board.stepMode ? "stepping" : stateName(s.state);
}

std::string titleOf(const StatusBoard& board) {
    if (board.simulating) return board.title + " - " + board.simulateTitle;
    if (board.editing) return board.title + " - " + board.editHelp;
    if (board.finished) return board.title + " - done";
    if (board.activePanel < 1 || board.activePanel > 4) return board.title;
    const PanelStatus& s = board.panels[static_cast<std::size_t>(board.activePanel)];
    const char* name = s.name && *s.name ? s.name : fillOfPanel(board.activePanel).name;
    return board.title + " - " + name + ": " + titleState(board, s);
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

StripMode stripModeOf(const StatusBoard& board) {
    if (board.editing) return StripMode::editing;
    if (board.finished) return StripMode::done;
    if (board.stepMode) return StripMode::stepping;
    return activePaused(board) ? StripMode::paused : StripMode::running;
}

// The mode in one word, for a page to show where the run is.
const char* phaseOf(StripMode mode) {
    static constexpr std::array<const char*, stripModeCount> words{"running", "paused", "stepping", "editing", "done"};
    return words[static_cast<std::size_t>(mode)];
}

ViewContent viewContentOf(const StatusBoard& board) {
    ViewContent content;
    content.columns = statusColumns();
    content.keysToFit = keysToFit(board);
    content.keysToFit.insert(content.keysToFit.end(), board.simulateKeysToFit.begin(), board.simulateKeysToFit.end());
    for (int panel = 1; panel <= 4; ++panel) content.rows[static_cast<std::size_t>(panel)] = rowOf(board, panel);
    const StripMode mode = stripModeOf(board);
    content.keys = board.simulating ? board.simulateKeys : keyItems(board.keys, mode, board.speed);
    if (!board.simulating && !board.question.empty()) {
        content.keys = {board.keys.modeNames[static_cast<std::size_t>(mode)]};
        content.keys.insert(content.keys.end(), board.question.begin(), board.question.end());
    }
    // Be the fill keeps its own score on its own keys line: the questions' stay off it.
    const std::vector<ViewItem> scores = board.simulating ? std::vector<ViewItem>{} : scoreItems();
    if (board.scoreOnKeys) content.keys.insert(content.keys.end(), scores.begin(), scores.end());
    content.legend = legendLines();
    if (!board.scoreOnKeys && !scores.empty()) content.legend.insert(content.legend.begin(), scores);
    if (!board.narrationToFit.empty()) {
        content.narrationToFit = narrationLine(board.narrationToFit);
        content.narration = narrationLine(board.narration);
    } else if (!board.narration.empty()) {
        content.legend.insert(content.legend.begin(), narrationLine(board.narration));
    }
    content.title = titleOf(board);
    content.overlay = board.overlay;
    content.phase = board.simulating ? (board.simulateScored ? "simulated" : "simulating") : phaseOf(mode);
    return content;
}

std::array<PanelNames, 4> fillNames() {
    std::array<PanelNames, 4> names;
    for (std::size_t i = 0; i < fillTable.size(); ++i) names.at(i) = {fillTable.at(i).shortName, fillTable.at(i).name};
    return names;
}

void viewBeginWords(const std::string& title, const KeyWords& keys) {
    told.title = title;
    told.keys = keys;
    told.scoreOnKeys = predictWatch().on;
    told.questionRoom = predictWatch().on || paceConsole();
    // From here on the engine tells the words of its news; what it said before is read now.
    told.speed = paceSpeedName(paceSpeed());
    told.stepMode = paceStepMode();
    RunWatcher watcher = progressWatcher();  // the steps' sentences go where they went
    watcher.panelChanged = viewSetPanel;
    watcher.speedChanged = viewSetSpeed;
    progressSetWatcher(watcher);
    viewSetRowSource([](int panel) { return rowOf(told, panel); });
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
    // Counts alone change one row's lazy cells, made when the strip shows them; a state may
    // change the keys line and the title too.
    if (sameState) viewRowStale(panel);
    else handOver();
}

// A race's turns move the active panel many times a second: where the mode stays as it was,
// only the two rows' lazy cells (the mark, the numbers' colour) and the title change.
void viewSetActivePanel(int panel) {
    const int was = told.activePanel;
    const StripMode modeWas = stripModeOf(told);
    told.activePanel = panel >= 1 && panel <= 4 ? panel : 0;
    if (!viewShown() || told.activePanel == was) return;
    if (stripModeOf(told) != modeWas) {
        handOver();
        return;
    }
    viewRowStale(was);
    viewRowStale(told.activePanel);
    viewSetTitle(titleOf(told));
}

void viewSetSpeed(const char* factor, bool stepMode) {
    pageTellSpeed(factor);
    told.speed = factor ? factor : "";
    told.stepMode = stepMode;
    handOverIfShown();
}

void viewSetFinished(bool finished) {
    viewClearStep();
    told.finished = finished;
    told.activePanel = 0;
    handOver();
}

void viewSetOverlay(const std::vector<ViewItem>& lines) {
    told.overlay = lines;
    handOver();
}

namespace {
// A step asked beyond its fill's last: the box over the screen says where the run stopped instead.
void untilReached(const UntilEvent& event, bool beyondEnd, long lastStep) {
    if (!beyondEnd) return;
    told.untilNote = true;
    viewSetOverlay({{{"--until " + event.text + ": beyond the fill's end", yellow}},
                    {{"panel " + std::to_string(event.at.panel) + "'s fill ended at step " + std::to_string(lastStep) +
                          ": paused there",
                      yellow}}});
}
void untilResumed() {
    if (!std::exchange(told.untilNote, false)) return;
    viewSetOverlay({});
}
}  // namespace

void viewTellUntil() { untilSetHooks(UntilHooks{untilReached, untilResumed}); }

namespace {
void predictAsking(int panel, const PredictTruth& truth) {
    told.question = questionItems(panel, truth.kind);
    handOverIfShown();
}
void predictAnswered(int /*panel*/, bool right) {
    told.question = verdictItems(right);
    handOverIfShown();
}
void predictClosed() {
    told.question.clear();
    handOverIfShown();
}
}  // namespace

void viewTellPredict() {
    predictSetHooks(PredictHooks{predictAsking, predictAnswered, predictClosed, handOverIfShown});
}

void viewReserveNarration(const std::string& longest) { told.narrationToFit = longest; }

void viewSetNarration(const std::string& sentence) {
    told.narration = sentence;
    handOverIfShown();
}

void viewSetEditing(bool editing, const std::string& help) {
    told.editing = editing;
    told.editHelp = editing ? help : "";
    viewShowCursor(editing);
    handOver();
}

void viewReserveSimulateKeys(const std::vector<std::vector<ViewItem>>& lines) { told.simulateKeysToFit = lines; }

void viewSetSimulating(bool simulating, const std::vector<ViewItem>& keys, const std::string& title, bool scored) {
    told.simulating = simulating;
    told.simulateScored = simulating && scored;
    told.simulateKeys = simulating ? keys : std::vector<ViewItem>{};
    told.simulateTitle = simulating ? title : "";
    viewShowCursor(simulating);
    handOver();
}
