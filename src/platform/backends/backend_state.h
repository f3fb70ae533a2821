// backend_state.h - the open back end's record: the options it was opened with, its keys,
// its clock, the screenshot's output (internal to src/platform/backends).
//
// Who calls it: display.cpp, which opens and closes the back end and owns this record, and
// services.cpp, which serves the keyboard, the waits and the clock from it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "presenter.h"
#include "program_end.h"
#include "screen_config.h"

// How the program ends: once begun, a second end only cleans up (program_end.cpp).
struct EndState {
    bool ending = false;
    bool runtimeErrorSaid = false;                   // the "Runtime error" line is written once
    std::array<EndReport, maxEndReports> reports{};  // in the order added; null past the last
};

struct BackendState {
    ScreenOptions options;
    bool configured = false;  // configureScreen stored the options
    KeyBuffer keys;
    std::unique_ptr<Presenter> presenter;
    VirtualClock* virtualClock = nullptr;  // presenter->virtualClock(), asked once at initgraph
    // A wait that ends before this time on the virtual clock is quiet (services.cpp): no key
    // waiting or falling due, no break signal, nobody composing. 0 while any of that may be
    // otherwise: set anew after every wait and poll the back end serves, and expired by a key
    // put in or taken, a break signal's handler and the composer's opening (expireQuietWaits).
    std::atomic<std::uint64_t> quietUntil{0};
    int screenshotOutput = -1;     // the screenshot's output (outputOpen), -1 for none
    bool screenshotSaved = false;  // the screenshot holds screen.version savedVersion
    std::uint64_t savedVersion = 0;
    bool outputFailed = false;                // a requested output could not be written
    bool screenshotKept = false;              // screenshotKeepsScreen: the ends write keptScreen, if any
    std::unique_ptr<Framebuffer> keptScreen;  // the pixels kept, when they were not on disk
    // The screen has been shown (or waited over, or its keys looked at) since it opened: a
    // break before that (or before a recording's first frame) leaves every output as it was.
    bool pictureShown = false;
    // The display back end that registered (registerDisplayBackend), if any.
    const char* displayName = nullptr;
    PresenterOpener displayOpen = nullptr;
    // The real clock's start while no back end is open (the first reading of it).
    std::chrono::steady_clock::time_point clockStart{};
    EndState end;  // the program's one end
};

// The program's one record, made on first use and never destroyed (see display.cpp).
BackendState& backendState();

// Writes the screenshot if one was asked for and the screen changed since it was last
// written; "" or the reason it failed.
std::string writeRequestedScreenshot();
// Closes the back end and forgets the screen.
void shutDownGraphics();
// Records the screen as it is now and ends the recording (recording.h), if one is under way.
// "" or the failure line; a failure also counts as outputFailed.
std::string finishRequestedRecording();
