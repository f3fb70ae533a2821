// recording_web.cpp - the recording of the browser page: the browser's own media recorder
// takes the canvas as shown (WebM video), offered as a download at the end (web/page.js).
//
// The page's counterpart of recording.cpp (the page has no build of giflib). The canvas is the
// composed picture the back end draws, so nothing is composed here.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "recording.h"

// clang-format off
EM_JS(void, festoRecordingStart, (), { globalThis.festoPage.recordingStart(); });
EM_JS(void, festoRecordingFinish, (), { globalThis.festoPage.recordingFinish(); });
// clang-format on

namespace {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): whether the run records, set once
bool recordingAsked = false;
}  // namespace

std::string recordingConfigure(const std::string& path) {
    recordingAsked = !path.empty();
    return "";
}

bool recordingActive() { return recordingAsked; }

// The browser's recorder takes whatever the canvas shows: never a recording without a picture.
bool recordingEmpty() { return false; }

void recordingStart(int /*screenW*/, int /*screenH*/, bool /*plain*/) {
    if (recordingAsked) festoRecordingStart();
}

void recordingPicture(const Framebuffer& /*canvas*/, const CanvasChange& /*change*/, std::uint64_t /*nowUs*/) {}

std::string recordingFinish(std::uint64_t /*endUs*/) {
    if (recordingAsked) festoRecordingFinish();
    recordingAsked = false;
    return "";
}
