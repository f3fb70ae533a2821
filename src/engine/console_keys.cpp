// console_keys.cpp - the console's keys beneath pace: the table of states and the key loop.
#include "console_keys.h"

#include "keyboard.h"
#include "pixel_access.h"
#include "progress.h"
#include "scheduler.h"

namespace {

bool isStepKey(int key) { return key == 'n' || key == 'N' || key == consoleRightKey; }
bool isStepModeKey(int key) { return key == 's' || key == 'S'; }
bool isGoKey(int key) { return key == 'g' || key == 'G'; }
bool isIntoKey(int key) { return key == consoleIntoKey || key == 'I'; }

// One key, both codes of a key without a character.
int readConsoleKey() {
    // A key without a character arrives as two codes, the first 0, and is folded into one number:
    // Right comes back as 256 + 77 = 333. The second code is read only when one is waiting;
    // otherwise the result is the bare 256, which matches no key of pace.
    const std::uint8_t code = paceReadKeyHolding();
    if (code != 0) return code;
    return paceKeyPressed() ? consoleExtended + paceReadKeyHolding() : consoleExtended;
}

// The key's effect on the state, the speed and the program; the move it makes.
ConsoleMove actOn(ConsoleState state, int key) {
    ConsoleVerdict verdict = ConsoleVerdict::ignored;
    if (!consoleKeyIsPace(state, key)) {
        const ConsoleHook& hook = schedulePolicy().console;
        verdict = hook.key ? hook.key(hook.owner, key) : ConsoleVerdict::ignored;
        if (verdict == ConsoleVerdict::endRun) laneStopSchedule();
    }
    // The verdict has to be settled first, since the move depends on it for every key that pace
    // does not own.
    const ConsoleMove move = consoleMove(state, key, verdict);
    // When done, no fill is held: the speed and step mode stay as the run left them for the next.
    if (state != ConsoleState::done) {
        if (key == plusKey || key == minusKey) paceSpeedKey(static_cast<std::uint8_t>(key));
        // Step mode is touched only when the move changes it, so a speed key pressed while
        // stepping leaves it alone.
        if ((move.state == ConsoleState::stepping) != paceStepMode())
            paceSetStepMode(move.state == ConsoleState::stepping);
        // Small steps go on while "i" takes them; any other step, or leaving step mode, ends them.
        if (move.state == ConsoleState::stepping && isIntoKey(key)) paceSetSmallSteps(true);
        else if (move.ends || move.state != ConsoleState::stepping) paceSetSmallSteps(false);
        progressPaused(move.state == ConsoleState::paused);
    }
    const ConsoleHook& hook = schedulePolicy().console;
    // Told last, so the program hears of the new state once pace's own modes already match it.
    if (move.state != state && hook.stateChanged) hook.stateChanged(hook.owner, move.state);
    return move;
}
}  // namespace

void paceSetConsole(const ConsoleHook& hook) { schedulePolicy().console = hook; }
bool paceConsole() { return schedulePolicy().console.key != nullptr; }

bool consoleKeyIsPace(ConsoleState state, int key) {
    if (state == ConsoleState::done) return false;
    if (key == spaceKey || key == plusKey || key == minusKey || isStepKey(key) || isStepModeKey(key) || isIntoKey(key))
        return true;
    // "g" belongs to pace only while stepping; in the other states the program is asked about it.
    return state == ConsoleState::stepping && isGoKey(key);
}

ConsoleMove consoleMove(ConsoleState state, int key, ConsoleVerdict verdict) {
    const bool pace = consoleKeyIsPace(state, key);
    const bool speed = key == plusKey || key == minusKey;
    if (state == ConsoleState::done) return {state, verdict == ConsoleVerdict::endRun};
    // Must precede the next test, which would otherwise treat goOn like a handled key and leave a
    // paused fill paused.
    if (!pace && verdict == ConsoleVerdict::goOn) return {ConsoleState::running, true};
    // The wait ends here only when running, as the other two states hold the fill: "+" while
    // paused gives paused, false. Past this line come only pace's other keys and keys the program
    // ignored.
    if (speed || (!pace && verdict != ConsoleVerdict::ignored)) return {state, state == ConsoleState::running};
    switch (state) {
        case ConsoleState::running:
            if (key == spaceKey) return {ConsoleState::paused, false};
            if (pace) return {ConsoleState::stepping, true};
            return {state, true};
        case ConsoleState::paused:
            if (pace && key != spaceKey) return {ConsoleState::stepping, true};
            return {ConsoleState::running, true};
        case ConsoleState::stepping:
            if (key == spaceKey || isStepModeKey(key) || isGoKey(key)) return {ConsoleState::running, true};
            return {state, true};
        case ConsoleState::done: break;
    }
    return {state, true};
}

ConsoleState consoleKeys(ConsoleState state) { return paceReadKeys(KeyRules{readConsoleKey, actOn, nullptr}, state); }

namespace {
void tellState(ConsoleState state) {
    const ConsoleHook& hook = schedulePolicy().console;
    if (hook.stateChanged) hook.stateChanged(hook.owner, state);
}
}  // namespace

void consolePauseHere() {
    // No key led here, so the pause that actOn would have recorded is set by hand; the key that
    // later goes on clears it through actOn.
    progressPaused(true);
    tellState(ConsoleState::paused);
    consoleKeys(ConsoleState::paused);
}

void consoleEnterStepping() {
    paceSetStepMode(true);
    tellState(ConsoleState::stepping);
}

bool consoleStepKey() {
    if (const ConsoleHook& hook = schedulePolicy().console; hook.held) hook.held(hook.owner);
    if (paceStepClicked()) {
        paceSetStepMode(false);
        tellState(ConsoleState::running);
        return true;
    }
    // From stepping, a wait can end only in stepping or running, so this one comparison tells
    // whether step mode was left.
    return consoleKeys(ConsoleState::stepping) == ConsoleState::running;
}
