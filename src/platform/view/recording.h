// recording.h - the --record FILE.gif recording: the composed canvas (composer.h) as an
// animated GIF, timed by the paced clock (internal to src/platform).
//
// Who calls it: configureScreen (recordingConfigure: the output is opened before anything is
// drawn), display.cpp as the back end opens (recordingStart: a headless run opens the composer in
// headlessLayout, since no window composes), the frame step at each picture (frame_step.h: the
// one place a picture is composed and recorded, for every back end and for the last picture),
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

#include "composer.h"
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
// The canvas as just composed (change: what that composition changed), shown from nowUs on.
// Nothing when the canvas is clean.
void recordingPicture(const Framebuffer& canvas, const CanvasChange& change, std::uint64_t nowUs);
// Ends the GIF at endUs and commits the output. "" or the failure line; later calls do nothing.
std::string recordingFinish(std::uint64_t endUs);
