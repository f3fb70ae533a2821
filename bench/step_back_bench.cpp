// step_back_bench.cpp - one press of the console's step back at the last step of a run: the
// screen drawn afresh and the run replayed from its start up to the moment before, at
// 1920x1080 and 7680x4320, the four fills in turn and raced.
//
// The screen is headless (virtual clock), without the viewer's marks: what is timed is the
// replay itself, the fills' steps taken as in step mode with each key taken as pressed.
#include <benchmark/benchmark.h>

#include "console_keys.h"
#include "demo.h"
#include "graph.h"
#include "layout.h"
#include "pixel_access.h"
#include "progress.h"
#include "race.h"
#include "scheduler.h"
#include "screen_config.h"

namespace {
// The replay's moment is reached at its first key read: the run ends there.
ConsoleVerdict stopHere(void*, int) { return ConsoleVerdict::endRun; }

long stepsOfRun() {
    long steps = 0;
    for (int panel = 1; panel <= 4; ++panel) steps += progressOfPanel(panel).status.steps;
    return steps;
}

void openScreen(int width, int height) {
    ScreenOptions o;
    o.width = width, o.height = height, o.backend = Backend::headless, o.keys = "0:x";
    configureScreen(o);
    setupScreen();
}

void stepBackAtTheEnd(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bool race = state.range(2) != 0;
    openScreen(width, height);
    paceConfigure(maxSpeed, false);
    markWalls();
    runChosenFills(false, race, 0);
    const long last = stepsOfRun();
    paceSetConsole(ConsoleHook{stopHere, nullptr, nullptr});
    for (auto _ : state) {
        redrawScreen();
        replayBegin(Moment{0, 0, last - 1}, false, false);  // another pass of the run: a race follows its turns
        runChosenFills(false, race, 0);
        state.PauseTiming();
        replayForget();
        paceSetStepMode(false);
        state.ResumeTiming();
    }
    paceSetConsole(ConsoleHook{});
    state.counters["steps"] = static_cast<double>(last);
    closegraph();
}
}  // namespace

BENCHMARK(stepBackAtTheEnd)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({7680, 4320, 0})
    ->Args({7680, 4320, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
