// pixel_access.h - how the fills touch the screen and the user, beneath the calls they make
// (fill_calls.h): the speed, step mode and keys of pace, and the marks of what waits.
//
// Who writes the shared values: activatePanel (the demonstration's layout) before each fill;
// the program's configuration sets the speed and step mode once (paceConfigure).
// Who calls the operations: the four fills; the main sequence uses readKey directly.
//
// Each plot and isFillable is exactly one call on the graphics surface, counted in the running
// fill's record (fill_run.h); a plotted pixel starts waiting there (fill_run.h) until the
// fill is done with it. pace waits as a step of its lane (scheduler.h), which waits through
// delayUs or lets other lanes take their turns meanwhile, and reads keys through
// keyPressed/readKey (keyboard.h); a key read that waits for a key (a pause, step mode) holds
// every lane. A break request ends the run with exit code 255 at the next key read, also in
// the middle of a fill. pace also times each step in the fill's progress record (progress.h).
// While the program's console has its hook installed (console_keys.h), the keys read by pace
// and by step mode are the console's instead.
#pragma once

#include <cstdint>
#include <string>

#include "console_keys.h"
#include "fill_calls.h"
#include "fill_run.h"

// A container's point enters (on) or leaves: its mark, through the containers' observer.
void markWaitingPoint(Point p, bool on);

// The speed of the fills: a factor 2^speed that divides every wait of pace, the 100 ms of a
// key read included. "+" read by pace doubles it, "-" halves it (after that key's own wait),
// from slowestSpeed (1/8) to fastestSpeed (64); one "+" more is maxSpeed, no waits at all
// (the screen is still shown at every step). At speed 0 (factor 1) the waits are those of the
// demonstration as it always was.
constexpr int slowestSpeed = -3, normalSpeed = 0, fastestSpeed = 6, maxSpeed = 7;
// Step mode: every wait of pace is a wait for a key instead, and that key advances one step
// and does nothing else (a key without a character, both its codes). "g" (or "G") leaves step
// mode and goes on at the current speed, beginning with this step's wait. A break still ends
// the run.
constexpr std::uint8_t stepModeExitKey = 'g';

// Sets the speed and step mode as the run starts, and tells the run's watcher (progress.h).
void paceConfigure(int speed, bool stepMode);
int paceSpeed();
bool paceStepMode();
// "1/8", "1/4", "1/2", "1", "2", ... "64", "max".
const char* paceSpeedName(int speed);
// The speed named by text: a name above, or the factor as a decimal ("0.125", "0.5", "2").
// False for anything else.
bool paceSpeedFromText(const std::string& text, int& speed);
// Beneath the scheduler's step: ms divided by the speed factor, in whole microseconds (the rest
// is owed to the running fill's next wait, fill_run.h); 0 at maxSpeed.
std::uint64_t paceScaledUs(unsigned ms);
// Step mode: reads the key that is a step's wait (both codes of a key without a character).
// True when it was "g", which has left step mode (and the step's mark with it).
bool paceReadStepKey();
// Step mode, as the running fill's step waits: marks for the viewer what the step painted, in
// place of the step before's mark.
void paceShowStep();
// Beneath the console's keys (console_keys.h): a key read that holds every lane while it waits
// for a key; "+" or "-" as pace acts on them; step mode set, and the viewer told.
constexpr unsigned paceKeyReadMs = 100;
std::uint8_t paceReadKeyHolding();
// Whether a key is waiting for pace's key reads: the keyboard's, or one a question handed back
// (predict.h).
bool paceKeyPressed();
// The keys waiting at a step's wait, read and acted on as after the wait (the console's or the
// specified keys).
void paceKeysWaiting();
// The wait that a key's read costs (paceKeyReadMs at the speed in force), counted as time the
// key held the fill that read it, not the fill's own; then whether a key is waiting.
bool paceKeyReadWait();
void paceSpeedKey(std::uint8_t key);
void paceSetStepMode(bool on);
// The one key loop beneath pace, for the specified keys and the console's (console_keys.h): from
// `state`, keys read one at a time until one ends the wait; the state it leaves. Each key costs
// its 100 ms of the fill's time, between its effect and what follows its wait, when the loop
// began running, unless the key entered step mode. The specified keys know running and paused.
struct KeyRules {
    int (*read)();                                    // one key
    ConsoleMove (*act)(ConsoleState state, int key);  // its effect, before its wait
    void (*afterWait)(int key);                       // after its wait; may be null
};
ConsoleState paceReadKeys(const KeyRules& rules, ConsoleState state);
// Where the run-until watch stops the run (until.h): the pause a space makes (the console's, with
// its hook installed), held until a key that goes on; or step mode from here on.
void pacePauseHere();
// Step mode, before its key: waits for a key or a left click on the screen. True for a click,
// which has armed the watch for that pixel (untilClicked); the caller leaves step mode.
bool paceStepClicked();
void paceEnterStepMode();
// Small steps, the console's second step size: while on, every call a fill makes (plot,
// isFillable, drawColumn, scanColumn, a container's operation, a recursive call and its return)
// holds the fill before it runs, as pace's wait in step mode does, with the code pane lighting
// its line, until a key: "i" takes the next small step, a step key goes on to the next wait,
// a key that leaves step mode leaves small steps too. A small step costs none of the fill's time
// and writes nothing to the trace; only the fill whose code the pane follows is held (in a
// race, the others' calls go on between its own). Before the fill's first wait, whose place
// names its file, its calls hold nothing.
void paceSetSmallSteps(bool on);
bool paceSmallSteps();
// Whether the clock may hold fractions of a millisecond: the speed has been other than 1
// since paceConfigure. While false, the waits are whole milliseconds as they always were.
bool paceClockFractional();

// run.timer.plain anew, from its everyStep and the policy: wherever either changes (for the
// current run), and as a run is made current.
void refreshPlainSteps(FillRun& run);

// The running fill's counts of these operations (fill_run.h).
inline const PixelCounts& pixelCounts() { return fillRun().counts; }
