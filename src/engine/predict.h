// predict.h - the student's turn: before a fill's step the run stops and asks what comes next.
//
// Who calls it: the command line and the console (predictSet, predictToggle, predictBeginRun),
// the panels' lanes (predictPanelBegins before a fill, predictFillEnds after it), pace (predictAtWait,
// at every wait while asking is on), the stats and the strip's words (predictScore, the hooks).
//
// What is asked, and the answer it is checked against, is the fill's own next operation:
//   a fill of pixels that nests (its waiting points are open calls): the pixel it paints next;
//   a fill of spans that nests: the column of its next span (any column of the span's band answers);
//   a fill with a container (its waiting points are in it): the point it takes out next, the
//   container's first node (the queue's oldest, the stack's newest).
// The nesting fills' next paint is foretold: the fill is run unseen from the screen its panel had
// as it began (kept then), with its paints kept in order, once per fill the first time a question
// is asked in it; the fills are deterministic, so its order is the run's own.
//
// A question is answered by a left click in the fill's panel, or with the arrows (which move a
// cursor over the screen, a pixel a press: it begins on the nesting fills' last paint, the middle
// of a span's band, and on the container fills' last point taken out) and Enter; any other key
// passes it (not counted) and keeps its meaning at the wait. The
// wait for the answer, and the wait for a key after it, hold every lane as a pause does: they cost
// no paced time. The cursor, the answer and the true one are rings that the viewer draws over the
// screen (viewer.h): the cursor light cyan, a right answer light green, a wrong one light red with
// the true one in white. Outside step mode the run goes on at the next key (or click) after the
// answer; in step mode the step's own key takes the step.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fill_run.h"
#include "until.h"

enum class PredictKind { pixel, point, column };

// Right of asked, in one panel's fill this run.
struct PredictScore {
    long asked = 0;
    long right = 0;
};

// What comes next, and the box an answer is checked against: a point's pixel, a span's band (any
// of whose columns answers).
struct PredictTruth {
    PredictKind kind = PredictKind::pixel;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool holds(int x, int y) const { return kind == PredictKind::column ? x >= x1 && x <= x2 : x == x1 && y == y1; }
};
// What the program's words are told.
struct PredictHooks {
    void (*asking)(int panel, const PredictTruth& truth) = nullptr;  // a question is open in panel
    void (*answered)(int panel, bool right) = nullptr;               // ... answered (the score changed)
    void (*closed)() = nullptr;                                      // the run goes on
    void (*changed)() = nullptr;  // asking turned on or off, or the scores begun again
};

// The watch, kept by the scheduler (predictWatch).
struct PredictWatch {
    bool on = false;
    long every = 1;                        // a question before every this-many-th step
    bool used = false;                     // asking was on at some time of this run: its scores are reported
    std::array<PredictScore, 5> scores{};  // by panel, 1 to 4 (0: a fill run outside the lanes)
    // Each panel's fill: its start (viewport coordinates), the screen it began on (kept while
    // asking is on, or in a console, where it may be turned on), and its foretold paints.
    struct Panel {
        void (*fill)(std::int16_t, std::int16_t) = nullptr;
        std::int16_t seedX = 0, seedY = 0;
        long stepsBefore = 0;  // the run's steps as the fill began
        bool keepsStart = false;
        ViewportPixels start;
        bool foretold = false;
        std::vector<ForetoldPaint> paints;
        int cursorX = 0, cursorY = 0;  // where the cursor is (viewport coordinates)
    };
    std::array<Panel, 5> panels{};
    bool ringsShown = false;  // an answer's rings stand until the fill's next wait
    // A key that passed a question (or went on after its verdict) and keeps its meaning: handed
    // back to the wait, whose key reads take it before the keyboard's (both codes of a key
    // without a character).
    std::array<std::uint8_t, 2> handedBack{};
    int handedCount = 0;
    PredictHooks hooks;
};
PredictWatch& predictWatch();

// Asking on (every: every-th step, from 1) or off, from now on.
void predictSet(bool on, long every = 1);
// The console's key: asking on (at the last period, 1 at first) or off.
void predictToggle();
void predictSetHooks(const PredictHooks& hooks);
// A new run (not a replay of the same run): the scores begin again.
void predictBeginRun();
// Before a panel's fill begins, in its lane with the panel active: its fill and its start.
void predictPanelBegins(int panel, void (*fill)(std::int16_t, std::int16_t), std::int16_t seedX, std::int16_t seedY);
// After the fill has returned: its rings go.
void predictFillEnds();
// The panel's score this run, and whether this run asked at all (its stats name the scores).
PredictScore predictScore(int panel);
bool predictAsked();

// What comes next in the running fill at its wait after step `step` (from 1): false when nothing
// does (its last step).
bool predictNext(FillRun& run, long step, PredictTruth& truth);

// Beneath pace, at every wait while asking is on (the step just counted).
void predictAtWait(FillRun& run);
// Beneath pace's key reads: a key handed back is waiting; the next code of it, taken.
inline bool predictKeyWaiting() { return predictWatch().handedCount > 0; }
std::uint8_t predictTakeKey();
