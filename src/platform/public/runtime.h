// runtime.h - keyboard, timer, deep stacks and program end: the services beside the graphics
// surface.
//
// Who calls it: the fill engine's pacing (delayMs, keyPressed, readKey), the main sequence
// (the final readKey), the point containers (runtimeError when a node cannot be had), the
// recursive fills (runOnStack), the program's entry (exit codes, reportLine).
//
// Keys: a key that produces a character yields that character's code (space 32, Enter 13,
// Esc 27). A key that produces none (cursor and function keys) yields two codes: 0, then at
// the next readKey the key's second code (up 72, down 80, left 75, right 77, home 71, end 79,
// F1..F10 59..68). A break request (Ctrl+Break, Ctrl+C, closing the window, SIGINT, SIGTERM,
// or "break" in a key script) makes keyPressed true at once, and the next readKey ends the
// program with exit code 255.
//
// Time: the window back end waits in real time against absolute deadlines, so waits do not
// add up drift; the headless back end has a virtual clock that delayMs advances at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Every way the program ends.
enum ExitCode : int {
    exitNormal = 0,
    exitNoGraphics = 1,       // the display cannot be opened
    exitBadCommandLine = 2,   // bad command line, or an output file that cannot be written
    exitTooDeep = 202,        // a recursive fill nested deeper than its region allows
    exitOutOfMemory = 203,    // no memory for a fill's pending points or its stack
    exitBreak = 255,          // a break request at a key read
};

// Waits ms milliseconds (us microseconds); shows every change to the screen at the start of
// the wait.
void delayMs(unsigned ms);
void delayUs(std::uint64_t us);
// True while a key code (or a break request) is waiting. Reads nothing.
bool keyPressed();
// Takes the next key code, waiting for a key press if none is waiting.
std::uint8_t readKey();
// Milliseconds (microseconds) since graphics was opened: virtual time headless, real time in
// the window.
std::uint64_t clockMs();
std::uint64_t clockUs();

// Runs body(arg) on a stack of its own of at least `bytes` bytes, entered on this thread, and
// returns true when body returns; false, without running body, when no such stack can be had.
// Calls may nest (body may call runOnStack again). The stacks are kept for later calls.
bool runOnStack(std::size_t bytes, void (*body)(void*), void* arg);
// Bytes left below the caller's frame on the innermost stack of the running line of control
// (its runOnStack calls, or the fiber's own stack); 0 when on the thread's stack.
std::size_t stackRoomLeft();

// Fibers: bodies that take turns with the main line of control, each on a stack of its own,
// all on this thread. fiberStart makes one (-1 when no stack can be had; at most 8 at once);
// fiberResume, from the main line only, runs it until it calls fiberYield or its body returns,
// and tells whether it has more to do. Inside a fiber, runOnStack and stackRoomLeft work on
// that fiber's own chain of stacks.
int fiberStart(std::size_t bytes, void (*body)(void*), void* arg);
bool fiberResume(int fiber);
void fiberYield();

// "festo: <message>" as one line on stderr; control bytes in the message are shown escaped
// (\n, \x1b), so a line never splits and never sends the terminal a command.
void reportLine(std::string_view message);

// Ends the run at once: "Runtime error <code> at <place>" on stderr, the screenshot (if asked
// for) written as the screen is, exit code `code`.
[[noreturn]] void runtimeError(int code, const char* place);
// Ends the run with `code`, writing the screenshot first if one was asked for.
[[noreturn]] void haltProgram(int code);
