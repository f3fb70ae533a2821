// recording.cpp - the composed canvas into a GIF recorder, its bytes into an output.
#include "recording.h"

#include <cstring>
#include <utility>
#include <vector>

#include "composer.h"
#include "gif_recorder.h"
#include "outputs.h"

namespace {
struct RecordingState {
    int output = -1;            // outputOpen's id, -1 for none
    bool started = false;       // gifBegin called
    bool ownsComposer = false;  // opened the composer (headless), so closes it at the end
    GifRecorder recorder;
    std::string writeError;  // the output's failure line, which names the file
    // The canvas row after row with no padding, as the recorder reads it: the framebuffer's
    // rows are `pitch` bytes apart. Only the dirty box is copied at each picture.
    std::vector<std::uint8_t> packed;
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one recording of the run, finished by the program's end
RecordingState recording;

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

PixelBox dirtyBox(const Framebuffer& canvas) {
    if (!canvas.isDirty()) return PixelBox{};
    return PixelBox{canvas.dirty.x1, canvas.dirty.y1, canvas.dirty.x2, canvas.dirty.y2};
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

void recordingStart(int screenW, int screenH, bool plain) {
    if (!recordingActive() || recording.started) return;
    Composer& composer = programComposer();
    if (!composer.open) {
        composerOpen(composer, screenW, screenH, headlessLayout(screenW, screenH, plain));
        recording.ownsComposer = true;
    }
    recording.started = true;
    const std::string error =
        gifBegin(recording.recorder, composer.canvas.width, composer.canvas.height, writeBytes, nullptr);
    if (!error.empty()) haltOnFailure(error);
}

void recordingCompose(Framebuffer& screen, std::uint64_t nowUs) {
    if (!recordingActive() || !recording.started) return;
    Composer& composer = programComposer();
    if (!composerPending(composer, screen)) return;
    composeCanvas(composer, screen, nowUs);
    recordingPicture(composer.canvas, nowUs);
    composer.canvas.markClean();
}

void recordingPicture(const Framebuffer& canvas, std::uint64_t nowUs) {
    if (!recordingActive() || !recording.started || !canvas.isDirty()) return;
    const auto width = static_cast<std::size_t>(canvas.width);
    recording.packed.resize(width * static_cast<std::size_t>(canvas.height));
    const auto x1 = static_cast<std::size_t>(canvas.dirty.x1),
               count = static_cast<std::size_t>(canvas.dirty.x2) - x1 + 1;
    for (int y = canvas.dirty.y1; y <= canvas.dirty.y2; ++y)
        std::memcpy(&recording.packed[static_cast<std::size_t>(y) * width + x1], canvas.row(y) + x1, count);
    const std::string error = gifPicture(recording.recorder, recording.packed.data(), nowUs, dirtyBox(canvas));
    if (!error.empty()) haltOnFailure(error);
}

std::string recordingFinish(std::uint64_t endUs) {
    if (!recordingActive()) return "";
    if (recording.ownsComposer) composerClose(programComposer());
    recording.ownsComposer = false;
    // The last frame and the trailer go through the output, which is given up only after.
    const std::string error = recording.started ? gifEnd(recording.recorder, endUs) : "";
    const int output = std::exchange(recording.output, -1);
    if (!recording.started) {  // the back end never opened: nothing was recorded
        outputAbandon(output);
        return "";
    }
    if (!error.empty()) {
        outputAbandon(output);
        return failureLine(error);
    }
    return outputCommit(output);
}
