// Key scripts ("T:KEY ...") and the headless back end that plays them on its virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "key_script.h"
#include "presenter.h"

namespace {

using Codes = std::vector<std::uint8_t>;

// What one entry of a good script should give. The codes stand in the order they are read, so a
// key without a character starts with 0; a break has no codes and only sets isBreak.
struct Expected {
    std::uint64_t time;
    Codes codes;
    bool isBreak = false;
};

// Writes a parsed script as one line of text, so that a failed comparison shows both sides
// readably: a key at 0 with the codes 0 and 75 gives "0:[0][75] ", a break at 9000 gives
// "9000:break ". Pointer events are not written, so equal texts say nothing about them.
std::string describe(const std::vector<ScriptedKey>& keys) {
    std::ostringstream out;
    for (const ScriptedKey& k : keys) {
        out << k.time << ":" << (k.isBreak ? "break" : "");
        // Without int() the stream would write a std::uint8_t as a character, and code 13 would
        // come out as a bare carriage return.
        for (const std::uint8_t c : k.codes) out << "[" << int(c) << "]";
        out << " ";
    }
    return out.str();
}

// Converts to ScriptedKey, with no pointer events, and uses the overload above, so both sides of a
// comparison are formatted by the same code.
std::string describe(const std::vector<Expected>& keys) {
    std::vector<ScriptedKey> asKeys;
    for (const Expected& e : keys) asKeys.push_back(ScriptedKey{e.time, e.codes, e.isBreak, {}});
    return describe(asKeys);
}

TEST(KeyScript, GoodScriptsGiveTheirKeys) {
    struct Case {
        const char* script;
        std::vector<Expected> keys;
    };
    // Blank scripts are valid and give no keys. Names match in either case ("ESC", "Plus"), but a
    // single character keeps its own: 'a' is 97 and 'A' is 65. Two keys may share one time.
    const Case cases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"0:space", {{0, {32}}}},
        {"5000:a 5000:A", {{5000, {97}}, {5000, {65}}}},
        {"10:: 11:0 12:! 13:~", {{10, {':'}}, {11, {'0'}}, {12, {'!'}}, {13, {'~'}}}},
        {"1:enter\t2:ESC\n3:Plus  4:minus 5:tab 6:backspace",
         {{1, {13}}, {2, {27}}, {3, {43}}, {4, {45}}, {5, {9}}, {6, {8}}}},
        {"0:left 0:right 0:up 0:down 0:home 0:end 0:pgup 0:pgdn 0:ins 0:del",
         {{0, {0, 75}},
          {0, {0, 77}},
          {0, {0, 72}},
          {0, {0, 80}},
          {0, {0, 71}},
          {0, {0, 79}},
          {0, {0, 73}},
          {0, {0, 81}},
          {0, {0, 82}},
          {0, {0, 83}}}},
        {"1:F1 2:f2 3:f5 4:f9 5:F10", {{1, {0, 59}}, {2, {0, 60}}, {3, {0, 63}}, {4, {0, 67}}, {5, {0, 68}}}},
        {"9000:break 9000:Break", {{9000, {}, true}, {9000, {}, true}}},
        // Ctrl+letter gives its control code, as the window does; Ctrl+C is a break there too.
        {"1:ctrl+z 2:Ctrl+A 3:CTRL+u 4:ctrl+c", {{1, {26}}, {2, {1}}, {3, {21}}, {4, {}, true}}},
        {"007:a", {{7, {97}}}},
        {"9223372036854775:z", {{9223372036854775ull, {'z'}}}},  // the latest time the clock can hold
    };
    for (const Case& c : cases) {
        std::vector<ScriptedKey> keys{ScriptedKey{1, {1}, false, {}}};  // stale content must go
        // The parser returns its error text, empty on success; the assertion stops here on an
        // error, since the keys would then mean nothing.
        ASSERT_EQ(parseKeyScript(c.script, keys), "") << "script \"" << c.script << "\"";
        EXPECT_EQ(describe(keys), describe(c.keys)) << "script \"" << c.script << "\"";
    }
}

TEST(KeyScript, OnlyTheFirstColonSeparatesTimeFromKey) {
    // "10::" is the key ':', but "14:x:y" is neither x nor y: it is a name, and an unknown one.
    std::vector<ScriptedKey> keys;
    // The time ends at the first colon, so 14 is the time and all of "x:y" is looked up as one
    // name.
    EXPECT_EQ(parseKeyScript("14:x:y", keys), "\"14:x:y\": unknown key \"x:y\"");
}

TEST(KeyScript, BadEntriesAreNamedWithTheReason) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Each message quotes the offending entry alone, even from the middle of a script, then the
    // reason. The time limit comes from counting in microseconds: 9223372036854775 ms times 1000
    // still fits a signed 64-bit number, one millisecond more does not. 18446744073709551616 is
    // 2^64, which would wrap to 0 if the digits were added up unchecked. Times may repeat but not
    // fall, hence the refusal of 5 after 20.
    const Case cases[] = {
        {"5000:xyz", "\"5000:xyz\": unknown key \"xyz\""},
        {"0:space 100:f13 200:a", "\"100:f13\": unknown key \"f13\""},
        {"0:ctrl+1", "\"0:ctrl+1\": unknown key \"ctrl+1\""},
        {"0:ctrl+ab", "\"0:ctrl+ab\": unknown key \"ctrl+ab\""},
        {"0:\xC3\xA9", "\"0:\xC3\xA9\": unknown key \"\xC3\xA9\""},
        {"space", "\"space\": expected TIME:KEY, e.g. 5000:space"},
        {":a", "\":a\": missing time before ':'"},
        {"5:", "\"5:\": missing key after ':'"},
        {"-5:a", "\"-5:a\": time \"-5\" is not a whole number of milliseconds"},
        {"+5:a", "\"+5:a\": time \"+5\" is not a whole number of milliseconds"},
        {"1.5:a", "\"1.5:a\": time \"1.5\" is not a whole number of milliseconds"},
        {"1e3:a", "\"1e3:a\": time \"1e3\" is not a whole number of milliseconds"},
        {"18446744073709551616:a",
         "\"18446744073709551616:a\": time \"18446744073709551616\" is too large (at most 9223372036854775)"},
        {"9223372036854776:a",
         "\"9223372036854776:a\": time \"9223372036854776\" is too large (at most 9223372036854775)"},
        {"99999999999999999999999:a",
         "\"99999999999999999999999:a\": time \"99999999999999999999999\" is too large (at most 9223372036854775)"},
        {"10:a 20:b 5:c", "\"5:c\": time 5 is before the previous key's 20"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptedKey> keys;
        EXPECT_EQ(parseKeyScript(c.script, keys), c.error) << "script \"" << c.script << "\"";
    }
}

// Builds an event to compare with. A move is given button 0, as no button belongs to it.
PointerEvent pointerAt(PointerAction action, int button, int x, int y, bool shift = false) {
    PointerEvent event;
    event.action = action, event.button = button, event.x = x, event.y = y, event.shift = shift;
    return event;
}

// One entry stays one ScriptedKey even when it stands for two events: a click gives a press and
// then a release at the same point, both with the same shift state.
TEST(KeyScript, PointerEntriesGiveTheirEvents) {
    using A = PointerAction;
    struct Case {
        const char* entry;
        std::vector<PointerEvent> events;
    };
    const Case cases[] = {
        {"5:press1@40,50", {pointerAt(A::press, 1, 40, 50)}},
        {"5:RELEASE3@0,0", {pointerAt(A::release, 3, 0, 0)}},
        {"5:move@7679,4319", {pointerAt(A::move, 0, 7679, 4319)}},
        {"5:click2@10,20", {pointerAt(A::press, 2, 10, 20), pointerAt(A::release, 2, 10, 20)}},
        {"5:shift+click1@3,4", {pointerAt(A::press, 1, 3, 4, true), pointerAt(A::release, 1, 3, 4, true)}},
        {"5:Shift+press1@3,4", {pointerAt(A::press, 1, 3, 4, true)}},
    };
    for (const Case& c : cases) {
        std::vector<ScriptedKey> keys;
        ASSERT_EQ(parseKeyScript(c.entry, keys), "") << c.entry;
        ASSERT_EQ(keys.size(), 1u) << c.entry;
        EXPECT_EQ(keys[0].time, 5u) << c.entry;
        EXPECT_TRUE(keys[0].codes.empty()) << c.entry << ": a pointer event is no key";
        EXPECT_FALSE(keys[0].isBreak) << c.entry;
        EXPECT_EQ(keys[0].pointer, c.events) << c.entry;
    }
    std::vector<ScriptedKey> keys;
    // '@' also separates an action from its point, so a key that is nothing but '@' has to be kept
    // apart from the pointer entries.
    ASSERT_EQ(parseKeyScript("1:@", keys), "");
    EXPECT_EQ(keys[0].codes, Codes{'@'}) << "'@' alone is the character";
}

TEST(KeyScript, BadPointerEntriesAreNamedWithTheReason) {
    // Starts with the quote that closes the action's name, because each case appends it straight
    // after that name.
    const std::string actions =
        "\" (expected pressB, releaseB, clickB with B 1 to 3, move, shift+pressB, shift+clickB)";
    const std::string point = "expected a point X,Y after '@' (each below 7680 and 4320)";
    struct Case {
        const char* entry;
        std::string error;
    };
    // Shift goes with press and click only, so shift+move and shift+release1 are refused as
    // unknown actions, not for their points. 7679 and 4319 are the largest coordinates accepted;
    // 7680 and 4320 fail. 99999999999 does not fit 32 bits and must give the same message instead
    // of wrapping to some small number.
    const Case cases[] = {
        {"1:press4@1,1", "unknown pointer event \"press4" + actions},
        {"1:press@1,1", "unknown pointer event \"press" + actions},
        {"1:drag1@1,1", "unknown pointer event \"drag1" + actions},
        {"1:shift+move@1,1", "unknown pointer event \"shift+move" + actions},
        {"1:shift+release1@1,1", "unknown pointer event \"shift+release1" + actions},
        {"1:press1@", point},
        {"1:press1@1", point},
        {"1:press1@1,", point},
        {"1:press1@,1", point},
        {"1:press1@-1,1", point},
        {"1:press1@7680,0", point},
        {"1:press1@0,4320", point},
        {"1:press1@1,2,3", point},
        {"1:press1@99999999999,1", point},
    };
    for (const Case& c : cases) {
        std::vector<ScriptedKey> keys;
        EXPECT_EQ(parseKeyScript(c.entry, keys), "\"" + std::string(c.entry) + "\": " + c.error);
    }
}

// The headless back end's clock counts microseconds.
constexpr std::uint64_t ms = 1000;

// The headless back end on a virtual clock, with the key buffer that the runtime reads.
class Headless : public ::testing::Test {
protected:
    // Declared before the presenter, which fills it during later calls: members are destroyed in
    // reverse order, so the buffer outlives the presenter.
    KeyBuffer keys;
    std::unique_ptr<Presenter> presenter;

    // Can be called again within a test to start another script. It replaces the presenter but
    // leaves the buffer as it is, so a test empties that first.
    void open(const std::string& script) {
        ScreenOptions options;
        options.backend = Backend::headless;
        options.keys = script;
        std::string error;
        presenter = openHeadlessPresenter(options, keys, error);
        ASSERT_TRUE(presenter) << error;
        ASSERT_EQ(error, "");
    }
    // The codes that reading the buffer would give, a key without a character as 0 and its code.
    Codes waitingCodes() const {
        // Looks without taking: the keys stay queued and add up from check to check until the test
        // clears them. A break or a pointer event does not show here.
        Codes codes;
        for (const KeyBuffer::Key& key : keys.keys) {
            if (key.extended) codes.push_back(0);
            codes.push_back(key.code);
        }
        return codes;
    }
};

// Tests both sides of each time, one millisecond before and exactly at it. wait() delivers due
// keys by itself; poll() is needed only for the key at time 0, before any wait.
TEST_F(Headless, KeysBecomeWaitingExactlyAtTheirTime) {
    open("0:s 100:a 250:left");
    EXPECT_EQ(presenter->now(), 0 * ms);
    presenter->poll();
    EXPECT_EQ(waitingCodes(), Codes{'s'}) << "a key at time 0 waits from the start";
    // Clearing stands in for the program reading the key; otherwise 's' would still count as
    // waiting at 99 ms.
    keys.keys.clear();
    presenter->wait(99 * ms);
    EXPECT_FALSE(keys.waiting()) << "at 99 ms";
    presenter->wait(1 * ms);
    EXPECT_EQ(waitingCodes(), Codes{'a'}) << "at 100 ms";
    presenter->poll();
    presenter->wait(149 * ms);
    EXPECT_EQ(waitingCodes(), Codes{'a'}) << "at 249 ms, polled";
    presenter->wait(1 * ms);
    EXPECT_EQ(waitingCodes(), (Codes{'a', 0, 75})) << "at 250 ms";
    EXPECT_EQ(presenter->now(), 250 * ms);
}

// The clock goes to 100, by a wait to 150, by a jump to 5000, and by a wait of 8000 to 13000. Only
// waitForKey stops at a key; wait passes the one at 9000 and runs its full length.
TEST_F(Headless, WaitForKeyMovesTheClockToTheNextKeyOnly) {
    open("100:a 5000:b 5000:c 9000:d");
    presenter->waitForKey();
    EXPECT_EQ(presenter->now(), 100 * ms);
    EXPECT_EQ(waitingCodes(), Codes{'a'});
    presenter->waitForKey();
    EXPECT_EQ(presenter->now(), 100 * ms) << "a key is already waiting: no time passes";
    keys.keys.clear();
    presenter->wait(50 * ms);
    presenter->waitForKey();
    EXPECT_EQ(presenter->now(), 5000 * ms);
    EXPECT_EQ(waitingCodes(), (Codes{'b', 'c'})) << "both keys of the same time";
    keys.keys.clear();
    presenter->wait(8000 * ms);
    EXPECT_EQ(waitingCodes(), Codes{'d'}) << "a wait past a key's time delivers it";
    EXPECT_EQ(presenter->now(), 13000 * ms) << "the clock moves by the whole wait, never back";
}

TEST_F(Headless, AnExhaustedScriptAnswersEnter) {
    open("");
    presenter->waitForKey();
    EXPECT_EQ(waitingCodes(), Codes{13});
    EXPECT_EQ(presenter->now(), 0 * ms);

    keys.keys.clear();
    // The first waitForKey jumps to 20 for the 'x'; the second finds the script used up and
    // supplies Enter without moving the clock.
    open("20:x");
    presenter->waitForKey();
    keys.keys.clear();
    presenter->waitForKey();
    EXPECT_EQ(waitingCodes(), Codes{13}) << "after the last scripted key";
    EXPECT_EQ(presenter->now(), 20 * ms);
}

// A break sets a flag instead of queueing a code, yet it must end a wait just as a key does.
TEST_F(Headless, BreakIsRequestedAtItsTime) {
    open("50:break 60:a");
    presenter->wait(49 * ms);
    EXPECT_FALSE(keys.breakRequested);
    presenter->wait(1 * ms);
    EXPECT_TRUE(keys.breakRequested);
    EXPECT_TRUE(keys.waiting()) << "a break counts as waiting";
    EXPECT_TRUE(keys.keys.empty()) << "a break is no key code";
    presenter->waitForKey();
    EXPECT_EQ(presenter->now(), 50 * ms) << "waitForKey returns at once on a break";

    // Replaces the whole buffer, because clearing the keys alone would leave breakRequested set,
    // and the next waitForKey would return before reaching 70 ms.
    KeyBuffer fresh;
    keys = fresh;
    open("70:break");
    presenter->waitForKey();
    EXPECT_TRUE(keys.breakRequested);
    EXPECT_EQ(presenter->now(), 70 * ms);
}

// Follows the difference between the two waits: waitForInput is satisfied by a pointer event or a
// key, waitForKey only by a key or a break.
TEST_F(Headless, PointerEventsWaitFromTheirTimeAndWaitForInputStopsAtThem) {
    open("100:move@1,2 200:a 300:click1@5,6");
    presenter->waitForInput();
    EXPECT_EQ(presenter->now(), 100 * ms);
    ASSERT_EQ(keys.pointer.size(), 1u);
    EXPECT_EQ(keys.pointer.front(), pointerAt(PointerAction::move, 0, 1, 2));
    EXPECT_FALSE(keys.waiting()) << "a pointer event is no key";
    keys.pointer.clear();
    presenter->waitForKey();
    EXPECT_EQ(presenter->now(), 200 * ms);
    EXPECT_EQ(waitingCodes(), Codes{'a'});
    keys.keys.clear();
    // The click at 300 queues a press and a release, which do not end this wait. It goes on to the
    // end of the script and gets Enter there, with the clock still at 300.
    presenter->waitForKey();
    EXPECT_EQ(presenter->now(), 300 * ms) << "waitForKey passes the pointer events by, leaving them queued";
    EXPECT_EQ(keys.pointer.size(), 2u);
    EXPECT_EQ(waitingCodes(), Codes{13}) << "then the script is at its end: Enter";
    keys.keys.clear();
    // The two events left over from the click are enough, so no Enter is added to the cleared
    // keys.
    presenter->waitForInput();
    EXPECT_EQ(waitingCodes(), Codes{}) << "pointer events wait: nothing more is needed";
    keys.pointer.clear();
    presenter->waitForInput();
    EXPECT_EQ(waitingCodes(), Codes{13}) << "nothing waits and the script has ended: Enter";
}

// Presenting changes only the dirty mark; the pixel set before must read back unchanged.
TEST_F(Headless, PresentShowsNothingButMarksTheScreenClean) {
    open("");
    Framebuffer screen;
    screen.resize(320, 200);
    screen.set(5, 5, 4);
    presenter->present(screen);
    EXPECT_FALSE(screen.isDirty());
    EXPECT_EQ(screen.at(5, 5), 4);
}

// One bad entry refuses the whole script, although "0:space" before it is good: the result is
// null, and the error is the parser's message unchanged.
TEST(HeadlessOpen, ABadScriptIsRefused) {
    ScreenOptions options;
    options.backend = Backend::headless;
    options.keys = "0:space 10:nokey";
    KeyBuffer keys;
    std::string error;
    EXPECT_EQ(openHeadlessPresenter(options, keys, error), nullptr);
    EXPECT_EQ(error, "\"10:nokey\": unknown key \"nokey\"");
}

}  // namespace
