// clock.h - the waits and the clock, served by the open back end.
//
// Who calls it: the fill engine's pacing and trace (delayUs, clockUs), the main sequence.
//
// The window back end waits in real time against absolute deadlines, so waits do not add up
// drift; the headless back end has a virtual clock that delayMs advances at once. Without
// graphics open, delayMs sleeps in real time.
#pragma once

#include <cstdint>

// Waits ms milliseconds (us microseconds); shows every change to the screen at the start of
// the wait.
void delayMs(unsigned ms);
void delayUs(std::uint64_t us);

// Milliseconds (microseconds) since graphics was opened: virtual time headless, real time in
// the window.
std::uint64_t clockMs();
std::uint64_t clockUs();
