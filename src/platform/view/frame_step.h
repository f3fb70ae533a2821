// frame_step.h - the frame step: what every back end does around a picture (internal to
// src/platform).
//
// A back end takes events in and shows pixels out. The rest of a picture is done here, alike
// on every back end: whether a picture is due (at most one a display frame, or a least time
// between two), composing the canvas (composer.h), the title, the recording's frame
// (recording.h) and the flush of streamed outputs before the back end really waits.
//
// Who calls it: the back ends, where they present, wait and poll (the window's module through
// the table of the program's calls, DisplayModuleCalls; web.cpp and headless.cpp directly);
// display.cpp for the last picture of a recording. Times are microseconds on the clock the
// back end paces by: the window's real time since it opened, the page's since it loaded, the
// headless back end's virtual clock.
#pragma once

#include <cstdint>
#include <string>

#include "composer.h"
#include "framebuffer.h"

// Where the frame step hands a back end what to show.
class FrameShow {
public:
    virtual ~FrameShow() = default;
    // The parts of the canvas that one composition changed, to be drawn; the canvas is marked
    // clean after.
    virtual void showCanvas(const CanvasChange& change) = 0;
    // The program's title changed (UTF-8).
    virtual void showTitle(const std::string& title) = 0;
};

// Composes the canvas if anything is to be composed, and records the picture at nowUs: the
// headless back end's pictures, and the last picture of a run's recording. The canvas is left
// marked clean.
void frameRecordOnly(Composer& composer, Framebuffer& screen, std::uint64_t nowUs);

class FrameStep {
public:
    // show: where the pictures and the title go.
    FrameStep(Composer& composer, FrameShow& show) : composer_(composer), show_(show) {}
    // frameUs: the display frame's length, the pictures then at most one a frame, frames
    // counted from 0; 0 (as opened) for pictures spaced only by dueAfter's least time. titled:
    // whether the program's title is shown (not in the plain view, whose title stays the one
    // it opened with; as opened, shown).
    void pace(std::uint64_t frameUs, bool titled) {
        frameUs_ = frameUs;
        titled_ = titled;
    }

    // A present of `screen`: its picture now waits, from atUs on unless one waited already.
    // The back end shows it at once when it is due (due, dueAfter).
    void present(Framebuffer& screen, std::uint64_t atUs);
    // Whether anything waits to be shown: a present's picture, or what the composer holds.
    bool pending() const;
    // Whether a picture is due at atUs: one waits and this frame has had none.
    bool due(std::uint64_t atUs) const { return atUs >= nextPictureAt_ && pending(); }
    // For pictures spaced by time: one waits and leastUs have passed since the last one.
    bool dueAfter(std::uint64_t atUs, std::uint64_t leastUs) const {
        return pending() && (!pictured_ || atUs - lastPictureAt_ >= leastUs);
    }
    // When a wait or poll that ends at untilUs is to show the picture that waits (UINT64_MAX:
    // not in it). Never when none waits, or when a present's picture may wait for the present
    // after it (within a frame of its own). When only the strip's words changed, once the
    // composer's interval for them has passed, so that no picture is spent on a strip that
    // stays as it was, and not by itself when the wait ends within a frame of it.
    std::uint64_t pictureAt(std::uint64_t untilUs) const;
    // The picture itself: the title, the composition, the recording's frame, then the back end
    // draws the change. atUs paces the next picture; nowUs (the back end's clock) times the
    // strip and the recording.
    void picture(std::uint64_t atUs, std::uint64_t nowUs);
    // The title the back end opens with (windowTitleText's); later changes come through
    // showTitle.
    const std::string& openingTitle();
    // Hands the back end the title when the program's view changed and the title with it.
    void showTitle();
    // Before the back end really waits: streamed outputs (a trace) get their rows first.
    static void beforeWait();

private:
    Composer& composer_;
    FrameShow& show_;
    std::uint64_t frameUs_ = 0;
    bool titled_ = true;
    std::string title_;  // as last handed
    Framebuffer* shown_ = nullptr;
    bool waiting_ = false;             // a present's picture has not been shown yet
    std::uint64_t waitingSince_ = 0;   // the first present not shown yet
    std::uint64_t nextPictureAt_ = 0;  // a picture before this would be a second one in a frame
    bool pictured_ = false;
    std::uint64_t lastPictureAt_ = 0;
};
