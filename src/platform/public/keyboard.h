// keyboard.h - the keys the person presses, served by the open back end.
//
// Who calls it: the fill engine's pacing (keyPressed, readKey, delayUsThenKeyPressed,
// delayUsQuietly), the main sequence (the final readKey), the scene editor (waitForInput).
//
// A key that produces a character yields that character's code (space 32, Enter 13, Esc 27).
// A key that produces none (cursor and function keys) yields two codes: 0, then at the next
// readKey the key's second code (up 72, down 80, left 75, right 77, home 71, end 79, F1..F10
// 59..68). A break request (Ctrl+Break, Ctrl+C, closing the window, SIGINT, SIGTERM, SIGHUP in
// either back end, or "break" in a key script) makes keyPressed true at once, and the next
// readKey ends the program with exit code 255. At most 16 keys wait, as on a PC keyboard (a
// key of two codes is one key); a key pressed while 16 wait is dropped. A held key's
// auto-repeat is no press. Without graphics open no key is ever waiting, and readKey reads a
// byte from standard input (Enter at its end).
#pragma once

#include <cstdint>

// The codes of the keys the program names, the one place they are written (the key script's
// and the window's table of every key by name, backends/key_codes.h, builds on them). A key
// without a character gives extendedKeyPrefix first, then its second code.
constexpr std::uint8_t extendedKeyPrefix = 0;
constexpr std::uint8_t enterKey = 13, escKey = 27, spaceKey = 32, plusKey = 43, minusKey = 45;
constexpr std::uint8_t ctrlZKey = 26;              // Ctrl+Z's character
constexpr std::uint8_t f1Key = 59, rightKey = 77;  // second codes
constexpr std::uint8_t homeKey = 71, leftKey = 75, endKey = 79;
constexpr std::uint8_t upKey = 72, downKey = 80;

// True while a key code (or a break request) is waiting. Reads nothing.
bool keyPressed();
// delayUs(us), then keyPressed(): a paced step's wait and look at the keyboard in one call.
bool delayUsThenKeyPressed(std::uint64_t us);
// The same wait when nothing can happen during it and no key is waiting after it: a virtual
// clock on which no key falls due before the wait ends, no break signal, no recording
// composing the pictures, no key waiting. Then the clock moves on by us and true is returned
// (delayUsThenKeyPressed would have returned false); otherwise nothing is done and false is
// returned, and the caller waits through delayUsThenKeyPressed.
bool delayUsQuietly(std::uint64_t us);
// Takes the next key code, waiting for a key press if none is waiting.
std::uint8_t readKey();
// Shows the screen, then waits, without spinning, until a key, a break request or a pointer
// event (pointer.h) is waiting. Headless with nothing left in the script, an Enter is pressed,
// as at readKey.
void waitForInput();
