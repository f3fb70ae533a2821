// window_wait.cpp - the window's waits and polls: absolute deadlines, the display's events,
// and the frame step's pictures when they fall due.
#include <SDL.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "process.h"
#include "window_presenter.h"

using std::chrono::milliseconds;

namespace {
// Longest single block in SDL_WaitEventTimeout, so a signal's flag is seen soon enough.
constexpr milliseconds longestBlock{20};
// Longest gap between one wait's deadline and the next wait that still continues its schedule.
constexpr std::chrono::microseconds scheduleSlack{5000};
}  // namespace

// Asks SDL for events at most once a millisecond: a fill that polls at every step (waits of 0)
// would otherwise spend its time in the X connection.
void SdlPresenter::poll() {
    justPresented = false;
    const Clock::time_point at = Clock::now();
    if (at - lastPump >= milliseconds(1)) pollEvents();
    if (at >= pictureAt(at)) showPicture(at);
    flushPuts();
}

void SdlPresenter::pollEvents() {
    program->frameBeforeWait();  // every real wait starts here: a trace's reader gets its rows first
    lastPump = Clock::now();
    SDL_Event event;
    if (nothingToPump(lastPump)) {
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(event);
    } else {
        lastWholePump = lastPump;
        while (SDL_PollEvent(&event)) handle(event);
    }
    if (!xLoss.windowLostReason.empty()) endForLostDisplay(xLoss.windowLostReason);
    settleKeypad(false);  // a keypad key's text comes in the same batch as its key event
    if (program->breakSignalled()) keys.breakRequested = true;
    showCursorWhenEditing();
    if (redrawPending) redraw();
}

// What pollEvents does besides asking SDL: the streams flushed, a break signal noted.
void SdlPresenter::lookWithoutAsking() {
    program->frameBeforeWait();
    if (program->breakSignalled()) keys.breakRequested = true;
}

// Sleeps until an event arrives or the timeout passes, and handles that one event.
void SdlPresenter::block(milliseconds timeout) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, int(std::max(timeout, milliseconds(1)).count()))) handle(event);
}

// Sleeps until `until`, or until the display sends something, or a signal comes. True when
// events may wait for pollEvents. On X11 one ppoll on the connection, to the microsecond: SDL's
// own wait counts whole milliseconds, so it would wake early and sleep again for the rest, and
// asks the display at every wake. Elsewhere SDL's wait, a millisecond early, then a precise
// sleep.
bool SdlPresenter::sleepUntil(Clock::time_point until) {
    if (xDisplay) {
        putsUnflushed = false;
        XFlush(xDisplay);
        if (XEventsQueued(xDisplay, QueuedAlready) > 0) return true;
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                               static_cast<long>(left.count() % 1000000000)};
        pollfd connection{ConnectionNumber(xDisplay), POLLIN, 0};
        return ppoll(&connection, 1, &timeout, nullptr) != 0;  // an event, or a signal's flag to see
    }
    const auto blockFor = std::chrono::duration_cast<milliseconds>(until - Clock::now()) - milliseconds(1);
    if (blockFor >= milliseconds(1)) block(blockFor);
    else std::this_thread::sleep_until(until);
    return true;
}

// When a wait or poll that ends at `until` is to show the picture that waits (the frame step's
// rule); max when not in it.
Clock::time_point SdlPresenter::pictureAt(Clock::time_point until) const {
    const std::uint64_t at = program->framePictureAt(frames, sinceOpen(until));
    return at == UINT64_MAX ? Clock::time_point::max() : openedAt + std::chrono::microseconds(at);
}

// A wait right after a present counts from the start of that present: showing the screen
// (a whole redraw of a large window takes a millisecond or more) is part of the wait, not
// added to it. A wait that starts within a moment of the previous one's deadline continues
// that schedule, so the steps of a fill do not add up the little work between their waits.
// A wait that is over before it begins (a wait of 0) only polls.
void SdlPresenter::wait(std::uint64_t us) {
    const Clock::time_point at = Clock::now();
    Clock::time_point start = justPresented ? presentStartedAt : at;
    if (start >= lastDeadline && start - lastDeadline <= scheduleSlack) start = lastDeadline;
    const Clock::time_point deadline = start + std::chrono::microseconds(us);
    lastDeadline = deadline;
    if (deadline <= at) {
        poll();
        return;
    }
    justPresented = false;
    // The display is asked at the start (unless it was a moment ago), after a wake that it or a
    // signal caused, and at the end; a wake for a picture or the longest block only looks.
    bool ask = at - lastPump >= milliseconds(1);
    for (;;) {
        if (ask) pollEvents();
        else lookWithoutAsking();
        const Clock::time_point now = Clock::now();
        if (now >= pictureAt(deadline)) showPicture(now);
        if (now >= deadline) {
            if (!ask) pollEvents();
            flushPuts();
            return;
        }
        ask = sleepUntil(std::min({deadline, now + longestBlock, pictureAt(deadline)}));
    }
}

// The screen as it is now is shown before the wait for a key begins.
void SdlPresenter::waitForKey() { waitForInputs(false); }

// As waitForKey, and a pointer event ends the wait too.
void SdlPresenter::waitForInput() { waitForInputs(true); }

// The display is asked after a wake that it or a signal caused; a wake for a picture or the
// longest block only looks.
void SdlPresenter::waitForInputs(bool pointerToo) {
    justPresented = false;
    if (program->framePending(frames)) showPicture(Clock::now());
    bool ask = true;
    for (;;) {
        if (ask) pollEvents();
        else lookWithoutAsking();
        if (keys.waiting() || (pointerToo && !keys.pointer.empty())) return;
        const Clock::time_point now = Clock::now();
        const Clock::time_point until = now + longestBlock;
        if (now >= pictureAt(until)) showPicture(now);
        ask = sleepUntil(std::min(until, pictureAt(until)));
    }
}

std::uint64_t SdlPresenter::now() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - openedAt).count());
}
