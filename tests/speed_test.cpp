// The speed of the waits and step mode: pace's waits against the headless back end's virtual
// clock (microseconds) for scripted keys, the speed names, and the trace's times once scaled.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "fill_fixture.h"

namespace {

using namespace fillfixture;

struct SpeedCase {
    const char* what;
    int speed;
    bool stepMode;
    const char* keys;
    std::vector<std::uint64_t> clockUsAfterEachPace;  // pace(15) each
    int speedAfter;
    bool stepModeAfter;
};

void PrintTo(const SpeedCase& c, std::ostream* out) { *out << c.what << " \"" << c.keys << '"'; }

class PaceSpeed : public FillTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PaceSpeed, ScalesEveryWaitAndTakesKeysAsScripted) {
    const SpeedCase& c = GetParam();
    open(c.keys);
    paceConfigure(c.speed, c.stepMode);
    std::vector<std::uint64_t> clocks;
    for (std::size_t i = 0; i < c.clockUsAfterEachPace.size(); ++i) {
        pace(15);
        clocks.push_back(clockUs());
    }
    EXPECT_EQ(clocks, c.clockUsAfterEachPace);
    EXPECT_EQ(paceSpeed(), c.speedAfter);
    EXPECT_EQ(paceStepMode(), c.stepModeAfter);
    EXPECT_EQ(paceDelay, 15) << "every call sets paceDelay anew";
}

constexpr bool step = true, paced = false;

INSTANTIATE_TEST_SUITE_P(
    Speeds, PaceSpeed,
    ::testing::Values(
        // The factor divides the wait; below a microsecond, the rest is carried (234.375 us).
        SpeedCase{"factor 1", 0, paced, "", {15000, 30000}, 0, paced},
        SpeedCase{"factor 2", 1, paced, "", {7500, 15000}, 1, paced},
        SpeedCase{"factor 1/8", -3, paced, "", {120000, 240000}, -3, paced},
        SpeedCase{"factor 64", 6, paced, "", {234, 468, 703, 937}, 6, paced},
        SpeedCase{"max", maxSpeed, paced, "", {0, 0}, maxSpeed, paced},
        // The key read's 100 ms is scaled too, at the factor in force when the key is read.
        SpeedCase{"letter at 1/2", -1, paced, "0:a", {230000, 260000}, -1, paced},
        SpeedCase{"letter at max", maxSpeed, paced, "0:a", {0}, maxSpeed, paced},
        SpeedCase{"plus", 0, paced, "0:plus", {115000, 122500}, 1, paced},
        SpeedCase{"minus", 0, paced, "0:minus", {115000, 145000}, -1, paced},
        SpeedCase{"plus then minus", 0, paced, "0:plus 0:minus", {115000, 172500, 187500}, 0, paced},
        SpeedCase{"plus at 64 reaches max", 6, paced, "0:plus", {1796, 1796}, maxSpeed, paced},
        SpeedCase{"plus at max stays", maxSpeed, paced, "0:plus", {0, 0}, maxSpeed, paced},
        SpeedCase{"minus at max goes to 64", maxSpeed, paced, "0:minus", {0, 234}, 6, paced},
        SpeedCase{"minus at 1/8 stays", -3, paced, "0:minus", {920000, 1040000}, -3, paced},
        // A pause at factor 2: the space costs 50 ms, then the clock runs to the next key.
        SpeedCase{"pause at 2", 1, paced, "0:space 1000:b", {1050000, 1057500}, 1, paced},
        SpeedCase{"plus ends a pause", 0, paced, "0:space 500:plus", {600000, 607500}, 1, paced},
        // Step mode: each wait is a key, which does nothing else; with no key left, Enter.
        SpeedCase{"step, no keys", 0, step, "", {0, 0, 0}, 0, step},
        SpeedCase{"step keys", 0, step, "100:a 200:b", {100000, 200000, 200000}, 0, step},
        SpeedCase{"step keys do nothing else", 0, step, "0:space 0:plus 0:minus 7:a", {0, 0, 0, 7000}, 0, step},
        SpeedCase{"step takes both codes", 0, step, "0:left 5:a", {0, 5000}, 0, step},
        SpeedCase{"g goes on at 1", 0, step, "100:g", {115000, 130000}, 0, paced},
        SpeedCase{"G goes on at 2", 1, step, "100:G", {107500, 115000}, 1, paced},
        SpeedCase{"g, then keys as usual", 0, step, "0:g 0:a", {115000, 130000}, 0, paced},
        SpeedCase{"g, then plus", 0, step, "0:a 0:g 0:plus", {0, 115000, 122500}, 1, paced}),
    [](const auto& p) {
        std::string name;
        for (const char ch : std::string(p.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

using PaceSpeedDeathTest = FillTest;

TEST_F(PaceSpeedDeathTest, BreakInStepModeEndsTheRunWith255) {
    for (const char* keys : {"0:break", "50:a 100:break", "50:a 60:g 100:break"}) {
        open(keys);
        paceConfigure(0, true);
        EXPECT_EXIT(
            {
                for (int i = 0; i < 20; ++i) pace(15);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), "")
            << keys;
    }
}

TEST(PaceSpeedNames, NamesAndDecimalFactorsAreTheOnlyTextsTaken) {
    const std::pair<const char*, int> good[] = {{"1/8", -3}, {"0.125", -3}, {"1/4", -2},  {"0.25", -2},
                                                {"1/2", -1}, {"0.5", -1},   {"1", 0},     {"1.0", 0},
                                                {"2", 1},    {"4", 2},      {"8", 3},     {"16", 4},
                                                {"32", 5},   {"64", 6},     {"64.00", 6}, {"max", maxSpeed}};
    for (const auto& [text, expected] : good) {
        int speed = 99;
        EXPECT_TRUE(paceSpeedFromText(text, speed)) << text;
        EXPECT_EQ(speed, expected) << text;
    }
    for (const char* text :
         {"", "0", "3", "128", "1/16", "0.0625", "-1", "+2", " 1", "1 ", "MAX", "1e1", "0x10", "2/4", "inf", "nan"}) {
        int speed = 99;
        EXPECT_FALSE(paceSpeedFromText(text, speed)) << '"' << text << '"';
        EXPECT_EQ(speed, 99) << text;
    }
    for (int s = slowestSpeed; s <= maxSpeed; ++s) {
        int back = 99;
        EXPECT_TRUE(paceSpeedFromText(paceSpeedName(s), back)) << s;
        EXPECT_EQ(back, s);
    }
}

std::string traceTimes(const std::string& path) {
    std::ifstream in(path);
    std::string line, times;
    std::getline(in, line);
    while (std::getline(in, line)) times += line.substr(line.rfind(',') + 1) + " ";
    return times;
}

// The queue fill of the hole of 3 x 3: nine steps, five paint times.
TEST_F(FillTest, TraceTimesAreWholeAtFactorOneAndDecimalOnceScaled) {
    struct Case {
        int speed;
        const char* keys;
        const char* times;
    };
    const Case cases[] = {
        {0, "", "0 15 15 15 15 30 30 45 60 "},
        {-3, "", "0 120 120 120 120 240 240 360 480 "},  // whole, if written as decimals
        {6, "", "0 0.234 0.234 0.234 0.234 0.468 0.468 0.703 0.937 "},
        {5, "", "0 0.468 0.468 0.468 0.468 0.937 0.937 1.406 1.875 "},  // a zero inside the decimals stays
        {1, "", "0 7.5 7.5 7.5 7.5 15 15 22.5 30 "},                    // a whole millisecond has none
        {maxSpeed, "", "0 0 0 0 0 0 0 0 0 "},
        // After "+" and "-" the factor is 1 again, but the clock holds a half millisecond.
        {0, "0:plus 0:minus", "0 115 115 115 115 172.5 172.5 187.5 202.5 "},
    };
    for (const Case& c : cases) {
        open(c.keys);
        paceConfigure(c.speed, false);
        drawHole(3, 3);
        const std::string path = tracePathFor("times");
        ASSERT_EQ(traceOpen(path), "");
        fillByQueue(1, 1);
        traceClose();
        EXPECT_EQ(traceTimes(path), c.times) << "speed " << c.speed << " keys " << c.keys;
        std::remove(path.c_str());
    }
}

}  // namespace
