// until.h - "run until": the run goes on until an event comes, then it stops, paused, there.
//
// Who calls it: the command line (momentParse, untilParse, untilArm before the run), the
// console (untilArm for its run-to-the-next-fill key), the panels' lanes (untilPanelBegins before
// a fill, untilFillEnds after it), and beneath the fills pace, plot and drawColumn, which look at
// the watch only while one is armed. An event comes once: the watch is disarmed as it stops the
// run, so a run goes on as usual after the pause.
//
// The events, and the moment each stops at:
//   step:P:S   panel P's fill has taken its step S (steps count from 0 in each panel, as the
//              trace's step column does): the run stops at the fill's next wait, so the trace's
//              last row is one of step S. A step beyond the fill's last: where that fill ends.
//   pixel:X,Y  any fill paints that point of its scene: at the wait after the step that painted it
//   peak:P     panel P's waiting points reach the most they reach in its whole run, learnt by a
//              run of that fill on the same screen, unseen, just before it starts (the fills are
//              deterministic): at the wait after the step that reached it
//   next       the next fill begins: at its first wait (its step 0 taken); in a race, where every
//              fill begins at once, it never comes
//   overstep   the span fill steps from its span to the next column across a wall: at the row it
//              looks sideways from, a pixel of the columns between the two spans was a wall (in
//              the fill colour as the fill began). Its step is lineThickness columns and its band
//              covers them all, so such a wall, narrower than the step, is painted over and crossed
//              as though it were not there. The moment: the wait after that span is drawn.
// The pause is the one a space makes (console_keys.h in the console, pace's own outside it);
// with step mode asked for (untilArm's stepThere), step mode begins there instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fill_run.h"

// A moment of a run: the moment panel's fill takes its step `step` (from 0, as in the trace), or
// with panel 0 the moment the run's step number `taken` (from 1, every lane's steps counted in
// the order they are taken) is taken.
struct Moment {
    int panel = 0;
    long step = 0;
    long taken = 0;
};
// "P:S" (P 1 to 4, S decimal digits) into `moment`. "" or the reason, naming `text`; `what` names
// the value in the reason ("--until step:").
std::string momentParse(const std::string& text, Moment& moment, const std::string& what);

enum class UntilKind { none, step, pixel, peak, next, overstep };

struct UntilEvent {
    UntilKind kind = UntilKind::none;
    Moment at;  // step: the moment; peak: its panel
    int x = 0;  // pixel: the point of the scene (the caller maps it into each panel)
    int y = 0;
    bool onScreen = false;  // pixel: x, y are the screen's own (a click in step mode), not the scene's
    std::string text;       // as given, for the words about it
};
// "step:P:S", "pixel:X,Y", "peak:P", "next" or "overstep" into `event`. "" or the reason,
// naming the text given. The pixel's range is the caller's to check (it knows the scene).
std::string untilParse(const std::string& text, UntilEvent& event);

// What the program is told: the event came (`beyondEnd`: a step asked beyond the fill's last,
// which ended at `lastStep`), and the pause it made ended.
struct UntilHooks {
    void (*reached)(const UntilEvent& event, bool beyondEnd, long lastStep) = nullptr;
    void (*resumed)() = nullptr;
};

// The armed watch: the scheduler keeps it (untilWatch).
struct UntilWatch {
    UntilEvent event;
    bool armed = false;
    bool due = false;                 // it has come: the run stops at the next wait, or where the fill ends
    bool stepThere = false;           // step mode begins at the event instead of the pause
    int beganPanel = 0;               // next: the panel whose fill ran when it was armed (0: none yet)
    long peak = 0;                    // peak: what the fill's waiting points reach at most
    int pixelX[5]{}, pixelY[5]{};     // pixel: the point in each panel's viewport (untilPanelBegins)
    std::vector<std::uint8_t> walls;  // overstep: the span fill's walls as it began, row by row
    int wallsWidth = 0, wallsHeight = 0;
    std::vector<int> spanColumns;  // overstep: the open spans' columns, by nesting depth
    UntilHooks hooks;
};
UntilWatch& untilWatch();

// Arms `event` for the run (UntilKind::none disarms). From inside a running fill (a console key)
// the running panel is the one a `next` waits to see end.
void untilArm(const UntilEvent& event, bool stepThere = false);
void untilSetHooks(const UntilHooks& hooks);
// Step mode, a left click on the screen at x, y: the run goes on until a fill paints that pixel,
// and steps again from there. Every running lane watches its paints from now on.
void untilClicked(int x, int y);

// Before a panel's fill begins, in its lane with the panel active: `x`, `y` are the event's pixel
// in the panel's viewport (pixel events); for peak:P in panel P, `fill` is run unseen from the
// seed on this screen first, and the screen put back.
void untilPanelBegins(int panel, int x, int y, void (*fill)(std::int16_t, std::int16_t), std::int16_t seedX,
                      std::int16_t seedY);
// After the fill has returned, before its panel is ended: an event that came in its last step,
// or a step or peak of this panel asked beyond its end, stops the run here.
void untilFillEnds();

// The active viewport's pixels, row by row: kept, and put back where they differ (a run unseen
// paints on the screen it reads).
struct ViewportPixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};
ViewportPixels viewportPixels();
void putBack(const ViewportPixels& kept);

// Beneath pace (the step just counted), plot and drawColumn (before the band is drawn).
void untilAtWait(FillRun& run);
// A span's band is lineThickness columns wide about x1. A run that foretells (FillRun::foretelling)
// keeps the paint there instead.
void untilPainted(FillRun& run, int x1, int y1, int x2, int y2, bool span);
