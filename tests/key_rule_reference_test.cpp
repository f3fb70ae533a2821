// The keyboard rules against whole headless runs of the real program, at 320x200: key scripts,
// hand-picked and random, each of which must end (no hang, no crash) with the exit code that
// the script implies, after exactly the painting steps it implies, each at the virtual time it
// implies, with the same painting as a run without keys, and nothing on stdout or stderr.
//
// What a script implies is worked out here by a model of its own, independent of the program:
// its own table of key codes, and the rules of pacing played on a virtual clock.
//   - a key is pressed at its time; it waits from the first moment the clock has reached it
//   - each step of a fill waits (15 ms, 75 in the span fill); then, if a code or a break is
//     waiting, codes are read one by one, 100 ms each, while they are spaces; a read with
//     nothing waiting moves the clock to the next key of the script
//   - after the last fill the final read takes one code; with the script used up it gets Enter
//   - a read with a break waiting ends the run with 255, also when codes wait before it; the
//     trace then holds the rows painted before the step in which that read came
//   - after its 100 ms, a "+" doubles the speed factor (1/8 to 64, then max: no waits) and a
//     "-" halves it; every wait, the 100 ms included, is divided by the factor, in whole
//     microseconds with what is left carried to the next wait; once the factor has been other
//     than 1, times are written in milliseconds with up to three decimals, no trailing zeros
// The steps come from a run without keys (keys change the timing, never the painting): its
// trace gives every painted pixel or span with its panel and the waits its fill had before it.
//
// The whole process is run rather than the fills in-process: that also covers the main
// sequence's final read, the key script as the command line passes it, the trace as written to
// disk up to a break, and the exit code. Random scripts come from a seed, printed first;
// FESTO_KEY_SEED=N repeats them, FESTO_KEY_SCRIPTS=N sets how many (default 60).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fill_fixture.h"
#include "run_program.h"

namespace {

using fillfixture::readTrace;
using fillfixture::TraceRow;

constexpr const char* screenSize = "320x200";
constexpr int spaceCode = 32, enterCode = 13, plusCode = 43, minusCode = 45;
constexpr unsigned keyReadMs = 100;
// The speed as a power of two: 1/8 is -3, 64 is 6, and 7 means no waits at all.
constexpr int slowest = -3, fastest = 7;

// ---- The model -------------------------------------------------------------------------

// The codes of one key of a script, as the model knows them.
struct ModelKey {
    std::uint64_t time = 0;
    std::vector<int> codes;  // one code, or 0 and a second code; empty for a break
    bool isBreak = false;
};

// The model's own table: a printable character yields itself, a named key its one code or 0
// and a second code, "break" a break request.
std::optional<ModelKey> modelKeyOf(std::uint64_t time, const std::string& name) {
    static const std::map<std::string, std::vector<int>> named = {
        {"space", {32}},    {"enter", {13}},   {"esc", {27}},    {"tab", {9}},      {"backspace", {8}},
        {"plus", {43}},     {"minus", {45}},   {"up", {0, 72}},  {"down", {0, 80}}, {"left", {0, 75}},
        {"right", {0, 77}}, {"home", {0, 71}}, {"end", {0, 79}}, {"pgup", {0, 73}}, {"pgdn", {0, 81}},
        {"ins", {0, 82}},   {"del", {0, 83}},  {"f1", {0, 59}},  {"f2", {0, 60}},   {"f3", {0, 61}},
        {"f4", {0, 62}},    {"f5", {0, 63}},   {"f6", {0, 64}},  {"f7", {0, 65}},   {"f8", {0, 66}},
        {"f9", {0, 67}},    {"f10", {0, 68}},
    };
    if (name == "break") return ModelKey{time, {}, true};
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return ModelKey{time, {name[0]}, false};
    const auto it = named.find(name);
    if (it == named.end()) return std::nullopt;
    return ModelKey{time, it->second, false};
}

// The keyboard as the model plays it: keys pressed as the clock passes their time.
class KeyboardModel {
public:
    explicit KeyboardModel(std::vector<ModelKey> script) : script_(std::move(script)) {}

    std::uint64_t clock() const { return clockUs_ / 1000; }  // whole milliseconds

    // The clock as the trace writes it.
    std::string timeText() const {
        if (!scaled_) return std::to_string(clockUs_ / 1000);
        std::string text = std::to_string(clockUs_ / 1000) + "." + std::to_string(1000 + clockUs_ % 1000).substr(1);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }

    // One step's wait and key handling; false when a read met a break (the run ends there).
    bool pace(unsigned ms) {
        wait(ms);
        press();
        if (!waiting()) return true;
        int code = 0;
        do {
            if (!readKey(code)) return false;
            wait(keyReadMs);
            press();
            if (code == plusCode && speed_ < fastest) setSpeed(speed_ + 1);
            if (code == minusCode && speed_ > slowest) setSpeed(speed_ - 1);
        } while (code == spaceCode);
        return true;
    }

    // Takes one code, waiting for the next key of the script if none waits; false on a break.
    bool readKey(int& code) {
        press();
        if (!waiting()) {
            if (next_ == script_.size()) {
                pending_.push_back(enterCode);
            } else {
                clockUs_ = std::max(clockUs_, script_[next_].time * 1000);
                press();
            }
        }
        if (broken_) return false;
        code = pending_.front();
        pending_.pop_front();
        return true;
    }

private:
    bool waiting() const { return broken_ || !pending_.empty(); }
    // ms divided by 2^speed, counted in 64ths of a microsecond (64 * 8 of them per
    // microsecond at 1/8).
    void wait(unsigned ms) {
        if (speed_ == fastest) return;
        owed_ += std::uint64_t{ms} * 1000 * 512 >> (speed_ + 3);
        clockUs_ += owed_ / 64;
        owed_ %= 64;
    }
    void setSpeed(int speed) {
        speed_ = speed;
        scaled_ = scaled_ || speed != 0;
    }
    void press() {
        for (; next_ < script_.size() && script_[next_].time * 1000 <= clockUs_; ++next_) {
            broken_ = broken_ || script_[next_].isBreak;
            pending_.insert(pending_.end(), script_[next_].codes.begin(), script_[next_].codes.end());
        }
    }

    std::vector<ModelKey> script_;
    std::size_t next_ = 0;
    std::uint64_t clockUs_ = 0;
    int speed_ = 0;
    std::uint64_t owed_ = 0;  // 64ths of a microsecond not yet waited
    bool scaled_ = false;     // the speed has been other than 1
    std::deque<int> pending_;
    bool broken_ = false;
};

struct ExpectedRun {
    int exitCode = 0;
    std::vector<std::string> rowTimes;  // one per trace row that the run writes, as written
};

int waitOfPanel(int panel) { return panel == 4 ? 75 : 15; }

// Plays the fills' waits, one per row of each panel in panel order, then the final read.
ExpectedRun expectRun(const std::vector<TraceRow>& plain, const std::vector<ModelKey>& script) {
    std::map<int, long> rowsOf;
    for (const TraceRow& r : plain) ++rowsOf[r.panel];
    std::map<int, long> firstWaitOf;
    long waits = 0;
    for (int panel = 1; panel <= 4; ++panel) {
        firstWaitOf[panel] = waits;
        waits += rowsOf[panel];
    }
    KeyboardModel keyboard(script);
    std::vector<std::string> clockAfter{"0"};  // the clock after each wait, from 0 waits on
    ExpectedRun run;
    for (int panel = 1; panel <= 4 && run.exitCode == 0; ++panel)
        for (long k = 0; k < rowsOf[panel]; ++k) {
            if (!keyboard.pace(static_cast<unsigned>(waitOfPanel(panel)))) {
                run.exitCode = 255;
                break;
            }
            clockAfter.push_back(keyboard.timeText());
        }
    int code = 0;
    if (run.exitCode == 0 && !keyboard.readKey(code)) run.exitCode = 255;
    // The rows painted after no more waits than were made before the end.
    const long made = static_cast<long>(clockAfter.size()) - 1;
    for (const TraceRow& r : plain) {
        const long wait = firstWaitOf[r.panel] + r.step;
        if (wait > made) break;
        run.rowTimes.push_back(clockAfter[static_cast<std::size_t>(wait)]);
    }
    return run;
}

// The model itself on hand-worked cases: the clock after each of a few 15 ms steps.
TEST(KeyboardModel, PlaysTheRulesOnHandWorkedCases) {
    struct Case {
        std::vector<ModelKey> keys;
        std::vector<std::uint64_t> clockAfterEachPace;
    };
    const ModelKey a{0, {97}, false}, b1000{1000, {98}, false}, space0{0, {32}, false};
    const Case cases[] = {
        {{}, {15, 30}},
        {{{20, {97}, false}}, {15, 130}},               // pressed during the first wait, read at the second
        {{a, {0, {98}, false}}, {115, 230}},            // one key per step
        {{space0, b1000}, {1100, 1115}},                // paused until the letter, both reads cost 100
        {{space0, {300, {32}, false}, b1000}, {1100}},  // a second space does not end the pause
        {{{0, {0, 75}, false}}, {115, 230}},            // two codes: one per step
        {{space0}, {215, 230}},                         // the pause with nothing left: Enter
    };
    for (const Case& c : cases) {
        KeyboardModel model(c.keys);
        std::vector<std::uint64_t> clocks;
        for (std::size_t i = 0; i < c.clockAfterEachPace.size(); ++i) {
            EXPECT_TRUE(model.pace(15));
            clocks.push_back(model.clock());
        }
        EXPECT_EQ(clocks, c.clockAfterEachPace);
    }
    KeyboardModel breaking({a, {0, {}, true}});
    EXPECT_FALSE(breaking.pace(15)) << "a break waiting behind a letter ends the first read";
}

// The speed in the model: the times as the trace writes them after each 15 ms step.
TEST(KeyboardModel, PlaysTheSpeedOnHandWorkedCases) {
    struct Case {
        std::vector<ModelKey> keys;
        std::vector<std::string> timeAfterEachPace;
    };
    const ModelKey plus{0, {43}, false}, minus{0, {45}, false};
    const std::vector<ModelKey> toMax(8, plus);  // 2, 4, ... 64, max, and max again
    const Case cases[] = {
        {{plus}, {"115", "122.5", "130"}},           // the "+" costs 100 ms, then 7.5 ms steps
        {{plus, minus}, {"115", "172.5", "187.5"}},  // the "-" read at 2 costs 50 ms
        {{minus, minus, minus, minus}, {"115", "345", "805", "1725", "1845"}},  // 1/8 at most
        {toMax, {"115", "172.5", "201.25", "215.625", "222.812", "226.406", "228.203", "228.203", "228.203"}},
    };
    for (const Case& c : cases) {
        KeyboardModel model(c.keys);
        std::vector<std::string> times;
        for (std::size_t i = 0; i < c.timeAfterEachPace.size(); ++i) {
            EXPECT_TRUE(model.pace(15));
            times.push_back(model.timeText());
        }
        EXPECT_EQ(times, c.timeAfterEachPace);
    }
}

// ---- Running the program ---------------------------------------------------------------

struct ProgramRun {
    int exitCode = -1;
    bool hung = false;
    std::string out, err;
    std::vector<TraceRow> rows;
};

std::string scratchPath(const std::string& tag) {
    return ::testing::TempDir() + "festo_keys_" + std::to_string(::getpid()) + "_" + tag;
}

// festo --headless --size 320x200 --trace FILE [--keys SCRIPT], at most 30 s.
ProgramRun runFesto(const std::optional<std::string>& keys) {
    const std::string trace = scratchPath("trace.csv"), out = scratchPath("out"), err = scratchPath("err");
    std::vector<std::string> args{FESTO_BINARY, "--headless", "--size", screenSize, "--trace", trace};
    if (keys) args.insert(args.end(), {"--keys", *keys});
    // A guard against a hang only: a run takes milliseconds of real time.
    const ProgramExit exit = runProgram(args, out, err, std::chrono::seconds(30));
    ProgramRun run;
    run.exitCode = exit.exitCode;
    run.hung = exit.hung;
    run.out = readWholeFile(out);
    run.err = readWholeFile(err);
    if (!run.hung) run.rows = readTrace(trace);
    for (const std::string& path : {trace, out, err}) std::remove(path.c_str());
    return run;
}

// stderr without the lines that a sanitizer build writes about the deep stack's switches.
std::string withoutSanitizerWarnings(const std::string& err) {
    std::stringstream in(err);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("==", 0) != 0 || line.find("WARNING: ASan") == std::string::npos) kept += line + "\n";
    return kept;
}

// ---- The tests -------------------------------------------------------------------------

// One key of a script: its time and its name as the command line spells it.
struct ScriptKey {
    std::uint64_t time;
    std::string name;
};

std::string scriptText(const std::vector<ScriptKey>& keys) {
    std::string text;
    for (const ScriptKey& k : keys) text += (text.empty() ? "" : " ") + std::to_string(k.time) + ":" + k.name;
    return text;
}

class KeyRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const ProgramRun run = runFesto(std::nullopt);
        ASSERT_EQ(run.exitCode, 0) << "the run without keys: " << run.err;
        plain_ = run.rows;
        end_ = 0;
        for (const TraceRow& r : plain_) end_ += static_cast<std::uint64_t>(waitOfPanel(r.panel));
        std::printf("a run without keys at %s: %zu rows, as many waits, %llu ms in all\n", screenSize, plain_.size(),
                    static_cast<unsigned long long>(end_));
    }
    void SetUp() override { ASSERT_FALSE(plain_.empty()) << "the run without keys wrote no rows"; }

    // Runs the script and checks the run against the model; returns the exit code.
    int check(const std::vector<ScriptKey>& keys) {
        const std::string script = scriptText(keys);
        SCOPED_TRACE("--keys \"" + script + "\"");
        std::vector<ModelKey> model;
        for (const ScriptKey& k : keys) {
            const std::optional<ModelKey> key = modelKeyOf(k.time, k.name);
            if (!key) {
                ADD_FAILURE() << "the model knows no key \"" << k.name << "\"";
                return -1;
            }
            model.push_back(*key);
        }
        const ExpectedRun expected = expectRun(plain_, model);
        const ProgramRun run = runFesto(script);
        EXPECT_FALSE(run.hung) << "still running after 30 s";
        EXPECT_EQ(run.exitCode, expected.exitCode) << "stderr: " << run.err;
        EXPECT_EQ(run.rows.size(), expected.rowTimes.size()) << "trace rows";
        std::vector<std::string> times;
        for (const TraceRow& r : run.rows) times.push_back(r.time);
        const auto [wrong, wanted] =
            std::mismatch(times.begin(), times.end(), expected.rowTimes.begin(), expected.rowTimes.end());
        if (wrong != times.end() && wanted != expected.rowTimes.end())
            ADD_FAILURE() << "row " << (wrong - times.begin()) + 1 << " painted at " << *wrong << " ms, expected "
                          << *wanted << " ms";
        for (std::size_t i = 0; i < std::min(run.rows.size(), plain_.size()); ++i) {
            const TraceRow &a = run.rows[i], &b = plain_[i];
            if (a.panel != b.panel || a.step != b.step || a.x != b.x || a.y != b.y || a.span != b.span ||
                a.top != b.top || a.bottom != b.bottom || a.depth != b.depth) {
                ADD_FAILURE() << "row " << i + 1 << " paints other than the run without keys: panel " << a.panel
                              << " step " << a.step << " at " << a.x << "," << a.y << ", expected panel " << b.panel
                              << " step " << b.step << " at " << b.x << "," << b.y;
                break;
            }
        }
        EXPECT_EQ(run.out, "") << "stdout";
        EXPECT_EQ(withoutSanitizerWarnings(run.err), "") << "stderr";
        return run.exitCode;
    }

    static std::vector<TraceRow> plain_;
    static std::uint64_t end_;  // the time of the final read in a run without keys
};
std::vector<TraceRow> KeyRules::plain_;
std::uint64_t KeyRules::end_ = 0;

// A hand-picked script: times measured from the start, or from the end of a run without keys.
struct KeyAt {
    long long offset;
    bool fromEnd;
    const char* name;
};
KeyAt at(long long ms, const char* name) { return {ms, false, name}; }
KeyAt atEnd(long long ms, const char* name) { return {ms, true, name}; }

struct EdgeCase {
    const char* name;
    std::vector<KeyAt> keys;
};
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class KeyRuleEdges : public KeyRules, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(KeyRuleEdges, RunEndsAsTheRulesImply) {
    std::vector<ScriptKey> keys;
    for (const KeyAt& k : GetParam().keys)
        keys.push_back({static_cast<std::uint64_t>(k.offset + (k.fromEnd ? static_cast<long long>(end_) : 0)), k.name});
    check(keys);
}

// The edges of the rules: breaks before, at and after the final read, behind waiting codes
// and during a pause; pauses ended by two-code keys; spaces in a row; keys faster than steps.
INSTANTIATE_TEST_SUITE_P(
    KeyRules, KeyRuleEdges,
    ::testing::Values(
        EdgeCase{"BreakAtOnce", {at(0, "break")}}, EdgeCase{"BreakAtTheFinalRead", {atEnd(0, "break")}},
        EdgeCase{"BreakAfterTheEndNothingBefore", {atEnd(5000, "break")}},
        EdgeCase{"LetterWaitsAtTheEndBreakLater", {atEnd(-1, "a"), atEnd(1, "break")}},
        EdgeCase{"LetterThenBreakAfterTheEnd", {atEnd(10, "a"), atEnd(20, "break")}},
        EdgeCase{"LetterAndBreakTogetherAfterTheEnd", {atEnd(10, "a"), atEnd(10, "break")}},
        EdgeCase{"PauseThenBreak", {at(1000, "space"), at(9000, "break")}},
        EdgeCase{"PauseEndedByACursorKey", {at(1000, "space"), at(2000, "up")}},
        EdgeCase{"BreakBehindWaitingLetters", {at(100, "a"), at(100, "b"), at(100, "c"), at(101, "break")}},
        EdgeCase{"SpaceAtTheFinalRead", {atEnd(1, "space")}},
        EdgeCase{"CursorKeyAtTheFinalRead", {atEnd(0, "f10"), atEnd(1, "break")}},
        EdgeCase{"SpacesInARow", {at(10, "space"), at(20, "space"), at(30, "space"), at(40, "x")}},
        EdgeCase{"KeysFasterThanSteps",
                 {at(0, "a"), at(0, "b"), at(0, "c"), at(0, "d"), at(0, "e"), at(0, "f"), at(0, "g"), at(0, "h"),
                  at(0, "i"), at(0, "j")}},
        EdgeCase{"PauseInTheSpanFill", {atEnd(-300, "space"), atEnd(700, "q")}},
        EdgeCase{"PauseWithTheScriptUsedUp", {at(500, "space")}},
        EdgeCase{"SecondCodeIsASpace", {at(200, "f1"), at(200, "space"), at(900, "z")}},
        EdgeCase{"PlusAndMinusEndTheKeyHandling", {at(0, "plus"), at(0, "minus"), at(50, "space"), at(400, "plus")}},
        EdgeCase{"SpaceThenBreakAtOneMoment", {at(300, "space"), at(300, "break")}},
        EdgeCase{"FasterAndSlower",
                 {at(500, "plus"), at(1500, "plus"), at(2500, "minus"), at(9000, "minus"), at(9001, "minus")}},
        EdgeCase{"UpToMaxAndBack",
                 {at(0, "plus"), at(0, "plus"), at(0, "plus"), at(0, "plus"), at(0, "plus"), at(0, "plus"),
                  at(0, "plus"), at(0, "plus"), at(0, "minus")}},
        EdgeCase{
            "SlowestThenAPause",
            {at(0, "minus"), at(0, "minus"), at(0, "minus"), at(0, "minus"), at(3000, "space"), at(4000, "plus")}}),
    [](const auto& p) { return std::string(p.param.name); });

// Mostly spaces, characters and two-code keys, sometimes a break, at times up to a little past
// the end of a run without keys; some keys share their time with the key before.
std::vector<ScriptKey> randomScript(std::mt19937& rng, std::uint64_t end) {
    static const std::vector<std::string> namedKeys = {"enter", "esc",  "tab",   "backspace", "plus", "minus", "up",
                                                       "down",  "left", "right", "home",      "end",  "pgup",  "pgdn",
                                                       "ins",   "del",  "f1",    "f2",        "f5",   "f10"};
    auto uniform = [&rng](std::uint64_t lo, std::uint64_t hi) {
        return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng);
    };
    std::vector<std::uint64_t> times(uniform(0, 8));
    for (std::uint64_t& t : times) t = uniform(0, end + 3000);
    std::sort(times.begin(), times.end());
    std::vector<ScriptKey> keys;
    std::uint64_t time = 0;
    for (const std::uint64_t t : times) {
        if (uniform(0, 6) != 0) time = t;  // else the same time as the key before
        const std::uint64_t pick = uniform(0, 99);
        std::string name;
        if (pick < 30) name = "space";
        else if (pick < 60) name = std::string(1, static_cast<char>(uniform('!', '~')));
        else if (pick < 92) name = namedKeys[uniform(0, namedKeys.size() - 1)];
        else name = "break";
        keys.push_back({time, name});
    }
    return keys;
}

std::uint64_t environmentNumber(const char* name, std::uint64_t otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : otherwise;
}

TEST_F(KeyRules, RandomScriptsEndAsTheRulesImply) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::uint64_t seed = environmentNumber(
        "FESTO_KEY_SEED",
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()) % 1000000);
    const std::uint64_t scripts = environmentNumber("FESTO_KEY_SCRIPTS", 60);
    std::printf("random key scripts: seed %llu (FESTO_KEY_SEED=%llu repeats them), %llu scripts\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(scripts));
    SCOPED_TRACE("FESTO_KEY_SEED=" + std::to_string(seed));
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::map<int, int> endings;
    for (std::uint64_t i = 0; i < scripts && !HasFailure(); ++i) ++endings[check(randomScript(rng, end_))];
    std::printf("ended with 0: %d, with 255: %d\n", endings[0], endings[255]);
}

}  // namespace
