// frame_step.cpp - pacing, composing, titling and recording a back end's pictures.
#include "frame_step.h"

#include <algorithm>

#include "output_file.h"
#include "recording.h"

namespace {
// The one place a picture is composed for a recording or for a back end, and recorded.
CanvasChange composeAndRecord(Composer& composer, Framebuffer& screen, std::uint64_t nowUs) {
    const CanvasChange change = composeCanvas(composer, screen, nowUs);
    recordingPicture(composer.canvas, change, nowUs);
    return change;
}
}  // namespace

void frameRecordOnly(Composer& composer, Framebuffer& screen, std::uint64_t nowUs) {
    if (!recordingActive() || !composerPending(composer, screen)) return;
    composeAndRecord(composer, screen, nowUs);
    composer.canvas.markClean();
}

void FrameStep::present(Framebuffer& screen, std::uint64_t atUs) {
    shown_ = &screen;
    if (!waiting_) waitingSince_ = atUs;
    waiting_ = true;
}

bool FrameStep::pending() const { return shown_ && (waiting_ || composerPending(composer_, *shown_)); }

std::uint64_t FrameStep::pictureAt(std::uint64_t untilUs) const {
    constexpr std::uint64_t never = UINT64_MAX;
    if (!shown_) return never;
    if (waiting_) return untilUs < waitingSince_ + frameUs_ ? never : nextPictureAt_;
    if (!composerPending(composer_, *shown_)) return never;
    if (composer_.fresh || shown_->isDirty() || !composer_.markBox.empty()) return nextPictureAt_;
    const std::uint64_t stripDue = std::max(nextPictureAt_, composer_.stripDrawnUs + stripIntervalUs);
    // Counts that fall due within a frame of the wait's end come with the present after it (a
    // paced step's), rather than waking for a picture of their own.
    if (stripDue <= untilUs && untilUs - stripDue < frameUs_) return never;
    return stripDue;
}

void FrameStep::picture(std::uint64_t atUs, std::uint64_t nowUs) {
    waiting_ = false;
    pictured_ = true;
    lastPictureAt_ = atUs;
    // The next display frame, frames counted from the opening.
    nextPictureAt_ = frameUs_ > 0 ? (atUs / frameUs_ + 1) * frameUs_ : 0;
    showTitle();
    if (!shown_) return;
    const CanvasChange change = composeAndRecord(composer_, *shown_, nowUs);
    show_.showCanvas(change);
    composer_.canvas.markClean();
}

const std::string& FrameStep::openingTitle() {
    title_ = windowTitleText(composer_.view);
    return title_;
}

void FrameStep::showTitle() {
    if (!titled_ || !composer_.viewChanged) return;
    std::string text = windowTitleText(composer_.view);
    if (text == title_) return;
    title_ = std::move(text);
    show_.showTitle(title_);
}

void FrameStep::beforeWait() { outputFlushStreams(); }
