// runtime.h - keyboard, timer and program end: the services beside the graphics surface.
//
// Who calls it: the fill engine's pacing (delayMs, keyPressed, readKey), the main sequence
// (the final readKey), the point containers (runtimeError when a node cannot be had).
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

#include <cstdint>

// Waits ms milliseconds; shows every change to the screen at the start of the wait.
void delayMs(unsigned ms);
// True while a key code (or a break request) is waiting. Reads nothing.
bool keyPressed();
// Takes the next key code, waiting for a key press if none is waiting.
std::uint8_t readKey();
// Milliseconds since graphics was opened: virtual time headless, real time in the window.
std::uint64_t clockMs();

// Ends the run at once: "Runtime error <code> at <place>" on stderr, the screenshot (if asked
// for) written as the screen is, exit code `code`.
[[noreturn]] void runtimeError(int code, const char* place);
// Ends the run with `code`, writing the screenshot first if one was asked for.
[[noreturn]] void haltProgram(int code);
