// recording.h - the --record FILE.gif recording: the composed canvas (composer.h) as an
// animated GIF, timed by the paced clock (internal to src/platform).
//
// Who calls it: configureScreen (recordingConfigure: the output is opened before anything is
// drawn), display.cpp as the back end opens (recordingStart: a headless run opens the composer in
// headlessLayout, since no window composes), the back ends at each picture (the headless one
// through recordingCompose, the window after its own composition through recordingPicture),
// closegraph and haltProgram (recordingFinish, before the outputs are committed, so that after a
// break, 202 or 203 the file is a complete GIF of the run so far).
//
// The GIF's timing and size rules are gif_recorder.h's; this file only feeds it with the
// canvas, the paced time in microseconds and the canvas's dirty box as the hint, and sends its
// bytes through the output registry (outputs.h: a temporary renamed over the file when complete;
// a stream written straight through).
#pragma once

#include <cstdint>
#include <string>

#include "framebuffer.h"

// Opens the recording's output (path empty: no recording). "" or the failure line; a failure
// leaves no recording.
std::string recordingConfigure(const std::string& path);
// Whether a recording was asked for and has not ended.
bool recordingActive();
// Whether a recording under way holds no picture yet (none taken, or a break gave up the first).
bool recordingEmpty();
// The back end is open: starts the GIF at the canvas's size, opening the program's composer in
// headlessLayout first when no back end did (plain: the screen alone).
void recordingStart(int screenW, int screenH, bool plain);
// Composes the canvas if anything changed and records it at nowUs (the headless back end, and
// the final picture at the end).
void recordingCompose(Framebuffer& screen, std::uint64_t nowUs);
// The canvas as just composed, shown from nowUs on; hint: its dirty box.
void recordingPicture(const Framebuffer& canvas, std::uint64_t nowUs);
// Ends the GIF at endUs and commits the output. "" or the failure line; later calls do nothing.
std::string recordingFinish(std::uint64_t endUs);
