// The console's keys beneath pace: what each key does in each state, and the key help of every
// mode naming that mode's keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_keys.h"
#include "key_help.h"

namespace {

// Checks the console's key rules through direct calls, with no screen opened and no run started.
// One table feeds a state, a key and the program's verdict to consoleMove and compares the state
// and the flag that come back. A second test asks consoleKeyIsPace which keys pace claims in a
// given state, and the last flattens what consoleHelp returns into text and searches it. The tests
// share only constants and textOf, so they can run in any order.
struct KeyCase {
    ConsoleState state;
    int key;
    ConsoleVerdict verdict;  // the program's, for a key that is not pace's own
    ConsoleState after;
    // Whether the wait under way is over after the key: '-' while paused gives false and the wait
    // goes on, '+' while running gives true.
    bool ends;
};

// These short names stand for ConsoleState values only; ConsoleMode has enumerators of the same
// names, which the help test therefore writes out in full.
constexpr ConsoleState running = ConsoleState::running, paused = ConsoleState::paused,
                       stepping = ConsoleState::stepping, done = ConsoleState::done;
constexpr ConsoleVerdict ignored = ConsoleVerdict::ignored, handled = ConsoleVerdict::handled,
                         endRun = ConsoleVerdict::endRun;

TEST(ConsoleKeys, EachKeyMovesTheStateAsTheTableSays) {
    // The same key can give different results by state: 's' goes from running to stepping but from
    // stepping back to running, and a handled '?' ends the wait while running but not while
    // paused, stepping or done.
    const KeyCase cases[] = {
        {running, ' ', ignored, paused, false},
        {running, 's', ignored, stepping, true},
        {running, 'n', ignored, stepping, true},
        {running, consoleRightKey, ignored, stepping, true},
        {running, '+', ignored, running, true},
        {running, 'x', ignored, running, true},
        {running, '?', handled, running, true},
        {running, 'g', ignored, running, true},
        {paused, ' ', ignored, running, true},
        {paused, 'n', ignored, stepping, true},
        {paused, consoleRightKey, ignored, stepping, true},
        {paused, 's', ignored, stepping, true},
        {paused, '-', ignored, paused, false},
        {paused, '?', handled, paused, false},
        {paused, 'x', ignored, running, true},
        {paused, 13, ignored, running, true},
        {stepping, 'n', ignored, stepping, true},
        {stepping, 'x', ignored, stepping, true},
        {stepping, 13, ignored, stepping, true},
        {stepping, ' ', ignored, running, true},
        {stepping, 's', ignored, running, true},
        {stepping, 'g', ignored, running, true},
        {stepping, 'G', ignored, running, true},
        {stepping, '+', ignored, stepping, false},
        {stepping, '?', handled, stepping, false},
        // At the done picture pace has no keys: only the program's verdict ends the wait.
        {done, ' ', ignored, done, false},
        {done, 's', ignored, done, false},
        {done, '+', ignored, done, false},
        {done, 'g', ignored, done, false},
        {done, consoleRightKey, ignored, done, false},
        {done, '?', handled, done, false},
        {done, 'r', endRun, done, true},
        {done, 13, endRun, done, true},
    };
    for (const KeyCase& c : cases) {
        const ConsoleMove move = consoleMove(c.state, c.key, c.verdict);
        // A scoped enum does not convert to a number by itself, hence the cast; state and key
        // together identify the failing row.
        EXPECT_EQ(move.state, c.after) << "state " << static_cast<int>(c.state) << ", key " << c.key;
        EXPECT_EQ(move.ends, c.ends) << "state " << static_cast<int>(c.state) << ", key " << c.key;
    }
}

TEST(ConsoleKeys, PaceKeepsItsOwnKeysAndHandsTheRestOver) {
    // The braces need one element type, so the characters are made int to match consoleRightKey.
    for (const int key : {int{' '}, int{'s'}, int{'n'}, consoleRightKey, int{'+'}, int{'-'}})
        EXPECT_TRUE(consoleKeyIsPace(running, key)) << key;
    for (const int key : {'g', 'r', 'q', '?', '1', 'c', '\x1b'}) EXPECT_FALSE(consoleKeyIsPace(running, key)) << key;
    // The same 'g' is refused above while running, so the answer depends on the state as well as
    // the key.
    EXPECT_TRUE(consoleKeyIsPace(stepping, 'g')) << "g leaves step mode";
    for (const int key : {int{' '}, int{'s'}, int{'n'}, consoleRightKey, int{'+'}, int{'-'}, int{'g'}})
        EXPECT_FALSE(consoleKeyIsPace(done, key)) << key << ": no fill is held when done";
}

// Parts are joined with nothing between them and each item ends in a newline, so a searched phrase
// may span parts but not lines.
std::string textOf(const std::vector<ViewItem>& lines) {
    std::string text;
    for (const ViewItem& line : lines) {
        for (const ViewText& part : line) text += part.text;
        text += "\n";
    }
    return text;
}

TEST(ConsoleKeys, TheHelpOfEachModeNamesItsKeys) {
    const struct {
        ConsoleMode mode;
        // Matched as plain substrings, case and spaces included: "+ -" needs exactly one space
        // between the signs.
        std::vector<std::string> says;
    } modes[] = {
        {ConsoleMode::running,
         {"keys: running", "space", "pause", "s ", "n Right", "+ -", "r ", "1 2 3 4", "0 ", "t ", "e ", "m, [ ]",
          "? F1", "q Esc", "Ctrl+C"}},
        {ConsoleMode::paused, {"keys: paused", "space", "go on", "one step", "+ -", "r ", "q Esc"}},
        {ConsoleMode::stepping, {"keys: stepping", "one step", "space s g", "+ -", "r ", "q Esc"}},
        {ConsoleMode::done, {"keys: done", "replay", "1 2 3 4", "q Esc Enter", "Ctrl+C"}},
        {ConsoleMode::editing, {"keys: editing", "left button", "right button", "middle button", "u Ctrl+Z", "Enter"}},
    };
    for (const auto& m : modes) {
        const std::string text = textOf(consoleHelp(m.mode));
        for (const std::string& word : m.says) EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
    }
    // A substring search, so "paused" would fail this as well as "pause".
    EXPECT_EQ(textOf(consoleHelp(ConsoleMode::done)).find("pause"), std::string::npos) << "no pause at the end";
    EXPECT_EQ(textOf(consoleHelp(ConsoleMode::editing)).find("replay"), std::string::npos);
}

}  // namespace
