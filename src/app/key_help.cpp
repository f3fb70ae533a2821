// key_help.cpp - the keys line's words: each mode's name and the keys that work in it; and the
// console's help, mode by mode.
#include "key_help.h"

#include <initializer_list>
#include <utility>

#include "editor.h"

namespace {
constexpr std::uint8_t grey = 7, lightCyan = 11, yellow = 14, white = 15;

// One help line: the keys, padded to a column, then what they do.
ViewItem helpLine(const std::string& keys, const std::string& does) {
    constexpr std::size_t keyColumn = 14;
    std::string padded = keys;
    if (padded.size() < keyColumn) padded.resize(keyColumn, ' ');
    return {{padded, white}, {does, grey}};
}

using HelpRows = std::initializer_list<std::pair<const char*, const char*>>;

ViewItem keyItem(const char* key, const char* effect) { return {{key, white}, {effect, grey}}; }

std::size_t modeIndex(StripMode mode) { return static_cast<std::size_t>(mode); }

void addLines(std::vector<ViewItem>& lines, HelpRows rows) {
    for (const auto& [keys, does] : rows) lines.push_back(helpLine(keys, does));
}

// The keys that begin a run again, in every mode but the editor's.
void addRunKeys(std::vector<ViewItem>& lines, bool done) {
    if (done) addLines(lines, {{"b Left Home", "back to the last step, to the first"}});
    else addLines(lines, {{"b Left Home End", "a step back, to the first, to the end"}});
    addLines(lines,
             {{"r", done ? "replay the run" : "restart the run"},
              {"1 2 3 4, 0", "restart with that panel's fill only, all four"},
              {"t", "restart with the race on or off"},
              {"e, y", done ? "edit the scene, then run; be the last fill" : "edit the scene, then run; be this fill"},
              {"m, [ ]", "a new maze; the scene before, after"},
              {"c, w", "the fill's code beside the screen; each step in words"},
              {"p", "ask what comes next before each step, on or off"},
              {"? F1", "this help on or off"}});
}

const char* modeName(ConsoleMode mode) {
    switch (mode) {
        case ConsoleMode::running: return "running";
        case ConsoleMode::paused: return "paused";
        case ConsoleMode::stepping: return "stepping";
        case ConsoleMode::done: return "done";
        case ConsoleMode::editing: return "editing";
    }
    return "";
}

void addPaceKeys(std::vector<ViewItem>& lines, ConsoleMode mode) {
    switch (mode) {
        case ConsoleMode::running:
            addLines(lines, {{"space", "pause"},
                             {"s", "step mode"},
                             {"n Right", "stop and take single steps"},
                             {"i", "stop and take small steps: each call"},
                             {"x", "run to the next fill, paused there"}});
            break;
        case ConsoleMode::paused:
            addLines(lines, {{"space", "go on"},
                             {"n Right", "one step"},
                             {"i", "one small step: to the next call"},
                             {"s", "step mode"},
                             {"x", "run to the next fill, paused there"},
                             {"other keys", "go on"}});
            break;
        case ConsoleMode::stepping:
            addLines(lines, {{"n Right", "one step"},
                             {"i", "one small step: to the next call"},
                             {"other keys", "one step"},
                             {"space s g", "go on"},
                             {"x", "run to the next fill, paused there"},
                             {"click", "run until that pixel is painted"}});
            break;
        case ConsoleMode::done:
        case ConsoleMode::editing: return;
    }
    addLines(lines, {{"+ -", "faster, slower"}});
}
}  // namespace

namespace {
// The console's keys line, mode by mode: its own keys in place of the demonstration's end and
// quit (Ctrl+C still quits at once), each named in every mode where it acts; "?" shows every key
// of the mode with its words. Keys of one kind share an item, in few words, so that every mode's
// line takes as few of the strip's rows as it can.
void addConsoleKeys(KeyWords& words) {
    const ViewItem help = keyItem("?", " keys"), quit = keyItem("q", " quit"), narrate = keyItem("w", " words");
    const ViewItem back = keyItem("b", " back"), ends = keyItem("Home End", " first, end");
    const ViewItem into = keyItem("i", " small step"), next = keyItem("x", " next"), speed = keyItem("+ -", " speed");
    const ViewItem restart = keyItem("r", " restart"), ask = keyItem("p", " predict"), be = keyItem("y", " be it");
    words.modeKeys[modeIndex(StripMode::running)] = {keyItem("space", " pause"),
                                                     keyItem("s", " step"),
                                                     into,
                                                     next,
                                                     back,
                                                     ends,
                                                     speed,
                                                     restart,
                                                     ask,
                                                     be,
                                                     narrate,
                                                     help,
                                                     quit};
    words.modeKeys[modeIndex(StripMode::paused)] = {keyItem("space", " go on"),
                                                    keyItem("n", " step"),
                                                    into,
                                                    next,
                                                    back,
                                                    ends,
                                                    speed,
                                                    restart,
                                                    ask,
                                                    be,
                                                    narrate,
                                                    help,
                                                    quit};
    words.modeKeys[modeIndex(StripMode::stepping)] = {
        keyItem("n", " step"), into, keyItem("g", " go on"), next, back, ends, restart, ask, be, narrate, help, quit};
    words.modeKeys[modeIndex(StripMode::editing)].push_back(help);
    words.modeKeys[modeIndex(StripMode::done)] = {
        back, keyItem("Home", " first"), keyItem("r", " replay"), ask, be, narrate, help, quit};
}
}  // namespace

KeyWords keyHelp(bool console) {
    KeyWords words;
    words.modeNames = {{{{"running", white}},
                        {{"paused", yellow}},
                        {{"stepping", yellow}},
                        {{"editing", yellow}},
                        {{"done", yellow}}}};
    words.speedLabel = {{"speed ", grey}};
    words.factorColour = lightCyan;
    const ViewItem quit = keyItem("Ctrl+C", " quit");
    words.modeKeys[modeIndex(StripMode::running)] = {keyItem("space", " pause"), keyItem("+", " faster"),
                                                     keyItem("-", " slower"), quit};
    // While a fill is paused, any key but the space resumes it; "+" and "-" change the speed too.
    words.modeKeys[modeIndex(StripMode::paused)] = {keyItem("any other key", ": resume"), keyItem("+ -", " speed"),
                                                    quit};
    // In step mode a key is one step and nothing else, but "g", which goes on at the speed shown.
    words.modeKeys[modeIndex(StripMode::stepping)] = {keyItem("any key", ": one step"), keyItem("g", " go on"), quit};
    // The editor's line lists its buttons alone: with Ctrl+C too it would take a row more.
    words.modeKeys[modeIndex(StripMode::editing)] = editorButtons();
    words.modeKeys[modeIndex(StripMode::done)] = {keyItem("any key", " leave")};
    if (console) addConsoleKeys(words);
    return words;
}

std::vector<ViewItem> consoleHelp(ConsoleMode mode) {
    std::vector<ViewItem> lines{{{std::string("keys: ") + modeName(mode), yellow}}};
    if (mode == ConsoleMode::editing) {
        addLines(lines, {{"left button", "draw wall"},
                         {"right button", "erase wall"},
                         {"middle button", "set the start (Shift+left too)"},
                         {"c", "clear the scene"},
                         {"u Ctrl+Z", "undo"},
                         {"? F1", "this help on or off"},
                         {"Enter", "run the fills"},
                         {"Esc", "leave without running"},
                         {"Ctrl+C", "quit at once (exit 255)"}});
        return lines;
    }
    addPaceKeys(lines, mode);
    addRunKeys(lines, mode == ConsoleMode::done);
    addLines(lines,
             {{mode == ConsoleMode::done ? "q Esc Enter" : "q Esc", "quit"}, {"Ctrl+C", "quit at once (exit 255)"}});
    return lines;
}
