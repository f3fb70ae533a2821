// pixel_access.cpp - plot, isFillable, drawColumn and pace over the graphics surface.
#include "pixel_access.h"

#include <charconv>
#include <cmath>

#include "clock.h"
#include "graph.h"
#include "keyboard.h"
#include "lanes.h"
#include "progress.h"
#include "viewer.h"

std::uint16_t fillColour = 0;
std::int16_t lineThickness = 0;
std::int16_t paceDelay = 0;
PixelCounts pixelCounts;

namespace {
constexpr std::uint8_t spaceKey = 32;
constexpr std::uint8_t plusKey = 43;
constexpr std::uint8_t minusKey = 45;
constexpr unsigned keyReadMs = 100;
}  // namespace

void plot(std::int16_t x, std::int16_t y) {
    ++pixelCounts.plots;
    putpixel(x, y, fillColour);
}

bool isFillable(std::int16_t x, std::int16_t y) {
    ++pixelCounts.fillableTests;
    return getpixel(x, y) != static_cast<unsigned>(fillColour);
}

void drawColumn(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    ++pixelCounts.columns;
    line(x1, y1, x2, y2);
}

namespace {
struct PaceState {
    int speed = normalSpeed;
    bool stepMode = false;
    bool fractional = false;  // the speed has been other than 1
    // The scaled waits are counted in 1/64 microsecond, the smallest part that 64x leaves of
    // a whole microsecond; what is below a microsecond waits with the next wait.
    std::uint64_t owedSixtyFourths = 0;
};
PaceState paceState;

constexpr std::uint8_t extendedKeyPrefix = 0;

void tellViewer() { viewSetSpeed(paceSpeedName(paceState.speed), paceState.stepMode); }

void setSpeed(int speed) {
    paceState.speed = speed;
    if (speed != normalSpeed) paceState.fractional = true;
    tellViewer();
}

// In a race the lane's clock moves on and the other lanes take their turns meanwhile; the
// scheduler waits the real time before this lane's next turn.
void waitUs(std::uint64_t us) {
    if (lanesRacing()) {
        laneWait(us);
        return;
    }
    delayUs(us);
}

// A key read that finds no key waiting holds the fill until one comes; in a race it holds the
// whole race, and every lane's clock moves on by the time it took.
std::uint8_t readKeyHolding() {
    if (!lanesRacing()) return readKey();
    const std::uint64_t before = clockUs();
    const std::uint8_t key = readKey();
    lanesHold(clockUs() - before);
    return key;
}

// ms milliseconds divided by the speed factor, in whole microseconds (the rest is owed to the
// next wait); 0 at maxSpeed.
std::uint64_t scaledUs(unsigned ms) {
    if (paceState.speed == maxSpeed) return 0;
    // ms * 1000 us * 64 / 2^speed, with speed from -3 to 6: a shift left by 6 - speed.
    paceState.owedSixtyFourths += std::uint64_t{ms} * 1000 << (6 - paceState.speed);
    const std::uint64_t us = paceState.owedSixtyFourths >> 6;
    paceState.owedSixtyFourths &= 63;
    return us;
}

// Waits the scaled time; at maxSpeed not at all, but the screen is still shown.
void scaledDelay(unsigned ms) { waitUs(scaledUs(ms)); }

// "+" and "-" nudge paceDelay as they always did, and change the speed.
void actOnKey(std::uint8_t key) {
    if (key == plusKey) {
        if (paceDelay > 1) --paceDelay;
        if (paceState.speed < maxSpeed) setSpeed(paceState.speed + 1);
    }
    if (key == minusKey) {
        paceDelay = static_cast<std::int16_t>(paceDelay + 1);
        if (paceState.speed > slowestSpeed) setSpeed(paceState.speed - 1);
    }
}

// Step mode: one key (both codes of a key without a character) is the step's wait. True when
// it was "g", which ends step mode.
bool stepKeyLeavesStepMode() {
    const std::uint8_t key = readKeyHolding();
    if (key == extendedKeyPrefix) {
        if (keyPressed()) readKeyHolding();
        return false;
    }
    if (key != stepModeExitKey && key != std::uint8_t{'G'}) return false;
    paceState.stepMode = false;
    tellViewer();
    return true;
}

[[gnu::noinline]] void readKeysWaiting() {
    std::uint8_t key = 0;
    do {
        // With no key waiting, this read holds the fill until the next key press: the pause.
        key = readKeyHolding();
        progressPaused(key == spaceKey);
        scaledDelay(keyReadMs);
        actOnKey(key);
    } while (key == spaceKey);
}

void handleKeys() {
    if (keyPressed()) readKeysWaiting();
}

// The step's wait in step mode. In a race the lane first waits for its turn (the scheduler
// skips the real wait), so that each key advances the lane that steps next; "g" then goes on
// from there.
[[gnu::noinline]] void waitInStepMode(std::uint16_t ms) {
    if (lanesRacing()) {
        scaledDelay(ms);
        if (stepKeyLeavesStepMode()) handleKeys();
        return;
    }
    if (!stepKeyLeavesStepMode()) return;
    scaledDelay(ms);
    handleKeys();
}
}  // namespace

// The fills call this once a pixel: the path without step mode and without a key waiting is
// kept to a few loads and stores on a virtual clock.
void pace(std::uint16_t ms) {
    ++pixelCounts.paces;
    // Every call sets paceDelay anew, so "+" and "-" have no lasting effect on paceDelay.
    paceDelay = static_cast<std::int16_t>(ms);
    progressStepBegins(clockUs());
    if (paceState.stepMode) {
        waitInStepMode(ms);
    } else if (lanesRacing()) {
        scaledDelay(ms);
        handleKeys();
    } else if (delayUsThenKeyPressed(scaledUs(ms))) {
        readKeysWaiting();
    }
    progressStepEnds(clockUs());
}

void paceConfigure(int speed, bool stepMode) {
    paceState = PaceState{};
    paceState.stepMode = stepMode;
    setSpeed(speed);
}

std::uint64_t paceCarry() { return paceState.owedSixtyFourths; }
void paceSetCarry(std::uint64_t sixtyFourths) { paceState.owedSixtyFourths = sixtyFourths; }

int paceSpeed() { return paceState.speed; }
bool paceStepMode() { return paceState.stepMode; }
bool paceClockFractional() { return paceState.fractional; }

const char* paceSpeedName(int speed) {
    static const char* const names[] = {"1/8", "1/4", "1/2", "1", "2", "4", "8", "16", "32", "64", "max"};
    if (speed < slowestSpeed || speed > maxSpeed) return "?";
    return names[speed - slowestSpeed];
}

bool paceSpeedFromText(const std::string& text, int& speed) {
    for (int s = slowestSpeed; s <= maxSpeed; ++s)
        if (text == paceSpeedName(s)) return speed = s, true;
    // A decimal factor: digits with one point, equal to one of the powers of two.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    double factor = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    if (error != std::errc{} || end != text.data() + text.size()) return false;
    for (int s = slowestSpeed; s <= fastestSpeed; ++s)
        if (factor == std::ldexp(1.0, s)) return speed = s, true;
    return false;
}
