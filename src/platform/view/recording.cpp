// recording.cpp - the composed canvas into a GIF recorder, its bytes into an output.
//
// The recorder reads the canvas in place, inside the boxes that changed: the screen's and the
// strip's apart, as the composition reports them, so that it need not look between them. A
// break signal gives up an image that has taken 40 ms or more to encode (the whole canvas of a
// large screen), so that the signal ends the run at once; shorter images are finished.
#include "recording.h"

#include <array>

#include <chrono>
#include <utility>

#include "composer.h"
#include "gif_recorder.h"
#include "outputs.h"
#include "process.h"

namespace {
struct RecordingState {
    int output = -1;            // outputOpen's id, -1 for none
    bool started = false;       // gifBegin called
    bool ownsComposer = false;  // opened the composer (headless), so closes it at the end
    GifRecorder recorder;
    std::string writeError;                             // the output's failure line, which names the file
    std::chrono::steady_clock::time_point callStarted;  // of the recorder call under way
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one recording of the run, finished by the program's end
RecordingState recording;

constexpr std::chrono::milliseconds longestUninterrupted{40};

bool interrupted(void* /*user*/) {
    return breakSignalled() && std::chrono::steady_clock::now() - recording.callStarted >= longestUninterrupted;
}

bool writeBytes(void* /*user*/, const std::uint8_t* bytes, std::size_t count) {
    if (!recording.writeError.empty()) return false;
    recording.writeError = outputWrite(recording.output, bytes, count);
    return recording.writeError.empty();
}

// The line to report for a recorder failure: the output's own line when a write failed.
std::string failureLine(const std::string& recorderError) {
    if (!recording.writeError.empty()) return recording.writeError;
    return "cannot write recording: " + recorderError;
}

// A failure during the run ends it, like a trace row that cannot be written: a recording
// with a hole would mislead. The output is dropped first, so the end does not try it again.
void haltOnFailure(const std::string& recorderError) {
    const std::string line = failureLine(recorderError);
    outputAbandon(recording.output);
    recording.output = -1;
    if (recording.ownsComposer) composerClose(programComposer());
    recording.ownsComposer = false;
    haltOnOutputError(line);
}

void recordCanvas(const Framebuffer& canvas, std::uint64_t nowUs, const PixelBox* hints, std::size_t hintCount) {
    recording.callStarted = std::chrono::steady_clock::now();
    const std::string error =
        gifPicture(recording.recorder, canvas.pixels.data(), canvas.pitch, nowUs, hints, hintCount);
    if (!error.empty()) haltOnFailure(error);
}
}  // namespace

std::string recordingConfigure(const std::string& path) {
    outputAbandon(recording.output);
    recording = RecordingState{};
    if (path.empty()) return "";
    std::string line;
    recording.output = outputOpen("recording", path, line);
    return recording.output < 0 ? line : "";
}

bool recordingActive() { return recording.output >= 0; }

bool recordingEmpty() { return recordingActive() && recording.recorder.images == 0; }

void recordingStart(int screenW, int screenH, bool plain) {
    if (!recordingActive() || recording.started) return;
    Composer& composer = programComposer();
    if (!composer.open) {
        composerOpen(composer, screenW, screenH, headlessLayout(screenW, screenH, plain));
        recording.ownsComposer = true;
    }
    recording.started = true;
    const std::string error =
        gifBegin(recording.recorder, composer.canvas.width, composer.canvas.height, writeBytes, nullptr, interrupted);
    if (!error.empty()) haltOnFailure(error);
}

void recordingPicture(const Framebuffer& canvas, const CanvasChange& change, std::uint64_t nowUs) {
    if (!recordingActive() || !recording.started || !canvas.isDirty()) return;
    // When the canvas's dirty box holds only this composition's changes (its consumers mark it
    // clean after each), the recorder looks only inside the parts; otherwise at the whole box.
    const PixelBox dirty = canvas.dirty;
    std::array<PixelBox, boxSetMost + 2> hints{};
    std::size_t count = 0;
    if (dirty == change.bounds()) {
        for (const PixelBox& part : change.screenParts) hints[count++] = part;  // a race's panels apart
        hints[count++] = change.strip;
        hints[count++] = change.code;
    } else {
        hints[count++] = dirty;
    }
    recordCanvas(canvas, nowUs, hints.data(), count);
}

std::string recordingFinish(std::uint64_t endUs) {
    if (!recordingActive()) return "";
    if (recording.ownsComposer) composerClose(programComposer());
    recording.ownsComposer = false;
    // The last frame and the trailer go through the output, which is given up only after.
    recording.callStarted = std::chrono::steady_clock::now();
    const std::string error = recording.started ? gifEnd(recording.recorder, endUs) : "";
    const int output = std::exchange(recording.output, -1);
    // The back end never opened, or a break gave up the first image: nothing was recorded. A
    // break cuts the recording as it cuts a stream: no failure, the earlier file stays.
    if (!recording.started || (error.empty() && recording.recorder.images == 0)) {
        outputAbandon(output);
        return "";
    }
    if (!error.empty()) {
        outputAbandon(output);
        return failureLine(error);
    }
    return outputCommit(output);
}
