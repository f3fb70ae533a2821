// console_keys.h - pace's keys when the program runs as a console (--interactive): the space
// toggles a pause, keys enter and leave step mode and take single steps, and every other key is
// handed to the program, which may end the run there (a restart).
//
// Who calls it: pace and the scheduler's step wait, in place of the specified key handling,
// while a hook is installed (paceSetConsole, by the program's console); the tests (consoleMove,
// the table itself). Without a hook the keys are exactly those of pixel_access.h.
//
// The states: running (each step waits its time), paused (held in the step until a key goes
// on), stepping (step mode: every step waits for a key), done (the run's fills have all ended:
// no fill is held, every key is the program's). What a key does:
//   running   space: paused; s, n, Right, i: stepping (this step is taken); + and -: the speed
//   paused    space: running; s, n, Right, i: stepping, one step taken; + and -: the speed, still
//             paused; a key the program knows nothing of: running, as the specified pause ends
//   stepping  space, s, g: running; n, Right and a key the program knows nothing of: one step;
//             i: one small step (pixel_access.h: paceSetSmallSteps), to the fill's next call;
//             + and -: the speed, no step
//   done      every key is handed to the program; one that ends the run (a restart, the end)
//             ends the wait
// A key the program handles (a help overlay) leaves the state as it is; one that ends the run
// (a restart) ends it at once, in the middle of the fill (laneStopSchedule). Every key read
// costs the specified 100 ms of the fill's time, but in step mode, where the key is the wait.
#pragma once

#include <cstdint>

#include "keyboard.h"

enum class ConsoleState { running, paused, stepping, done };
// What the program makes of a key that is not pace's own.
// goOn: the key goes on running from any state (the run-until keys).
enum class ConsoleVerdict { ignored, handled, endRun, goOn };

// A key without a character is this plus its second code (Right: consoleExtended + 77).
constexpr int consoleExtended = 256;
constexpr int consoleRightKey = consoleExtended + rightKey;
// The small step's key (and its capital).
constexpr int consoleIntoKey = 'i';

struct ConsoleHook {
    ConsoleVerdict (*key)(void* owner, int key) = nullptr;          // null: the specified keys
    void (*stateChanged)(void* owner, ConsoleState now) = nullptr;  // after a key changed the state
    void* owner = nullptr;
    // Step mode awaits a step's key (once a step, replayed steps aside): the run is held at the
    // moment momentHeld names (scheduler.h). May be null.
    void (*held)(void* owner) = nullptr;
};

// Installs the program's hook (or, with key null, the specified keys again).
void paceSetConsole(const ConsoleHook& hook);
bool paceConsole();

// Whether pace acts on the key itself in `state` (the hook is not asked).
bool consoleKeyIsPace(ConsoleState state, int key);
// The state after `key` in `state`, and whether the step's wait ends with it; `verdict` is the
// program's for a key that is not pace's own.
struct ConsoleMove {
    ConsoleState state;
    bool ends;
};
ConsoleMove consoleMove(ConsoleState state, int key, ConsoleVerdict verdict);

// The console's keys, read by pace's one key loop (paceReadKeys, pixel_access.h): from `state`,
// keys until one that ends the wait; the state it leaves. Each key costs its 100 ms of the fill's
// time when the loop began running (pace, after a step's wait with a key waiting), unless it
// entered step mode; in step mode the key is the wait, and when done no fill is held.
ConsoleState consoleKeys(ConsoleState state);
// pace, after a step's wait with a key waiting: keys until one that goes on.
inline void consoleKeysWaiting() { consoleKeys(ConsoleState::running); }
// The step wait in step mode: keys until one that takes the step (false) or leaves step mode
// (true: the step's timed wait follows); a left click on the screen (the run-until watch armed
// for its pixel) leaves step mode too.
bool consoleStepKey();
// The run-until watch's stop (until.h): the paused state, as a space makes it, keys until one that
// goes on; or the stepping state from here on.
void consolePauseHere();
void consoleEnterStepping();
