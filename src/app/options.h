// options.h - the command line: what the program is asked to do before it draws anything.
//
// Who calls it: main, first. parseOptions reads the arguments only (no files, no screen);
// configureRun then hands the screen options to the graphics layer, opens the trace and arms
// the node-memory test hook. Every failure is one line of text; main prints it with the
// program's name and ends with exit code 2, before any window opens.
#pragma once

#include <string>

#include "chart.h"
#include "editor.h"
#include "run_stats.h"
#include "scene.h"
#include "scheduler.h"
#include "screen_config.h"
#include "until.h"

struct Options {
    ScreenOptions screen;                     // size, back end, window mode, key script, screenshot path
    std::string tracePath;                    // CSV of the fills' steps (empty: no trace)
    std::string narratePath;                  // each step in words, one line a step (empty: none)
    bool narration = false;                   // the strip's narration line shown from the start
    int speed = 0;                            // the waits' speed factor 2^speed (pixel_access.h), maxSpeed: none
    bool stepMode = false;                    // every wait a wait for a key
    bool race = false;                        // the four fills at the same time (race.h)
    bool interactive = false;                 // festo as a console: runs again and again (console.h)
    int onlyPanel = 0;                        // --fill: the console's runs of that panel's fill alone, 0 all four
    bool code = false;                        // the running fill's source beside the screen (code_view.h)
    StatsRequest stats;                       // --stats: the table on stdout, or a CSV file
    std::string plotPath;                     // --plot: PNG chart of the waiting points (empty: none)
    ChartXAxis plotAxis = ChartXAxis::share;  // --plot-axis: its x axis
    Scene scene;                              // what the panels hold instead of the figure (--scene)
    StartOption start;                        // where the fills start instead of the seed rule (--start)
    EditOptions edit;                         // the scene drawn with the mouse first (--edit, --save-scene)
    UntilEvent until;                         // --until: the event the run stops at, paused
    long predictEvery = 0;                    // --predict: a question before every this-many-th step (0: none)
    long long failNodeAfter = -1;             // hidden test hook: node requests after which memory runs out
    bool atGiven = false;                     // --at: the run opens paused at a moment
    Moment at;
    int simulatePanel = 0;  // --simulate: be that panel's fill (simulate.h); 0 none
};

// What parsing decided. When run is false, print output to stdout and error (one line, no
// program name) to stderr, then end with exitCode.
struct ParseOutcome {
    bool run = true;
    int exitCode = 0;
    std::string output;
    std::string error;
};

ParseOutcome parseOptions(int argc, const char* const argv[], Options& options);

// Reads "WxH" (decimal digits only) and checks it against the screen limits. Returns "" or
// the reason, naming the text given.
std::string parseSize(const std::string& text, int& width, int& height);

// Configures the screen (configureScreen), reads a picture scene (sceneLoad) and makes the
// scene, start and editing the active ones (opening --save-scene's output), then the stats,
// the trace, the pace and the test hook. Returns "" or the reason; on failure nothing has been
// drawn and no window opened.
std::string configureRun(const Options& options);
