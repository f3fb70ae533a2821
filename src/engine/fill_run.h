// fill_run.h - the record of one fill run: everything a running fill changes besides the screen.
//
// Who calls it: the scheduler (scheduler.h), which keeps one record per lane and makes it
// current before each turn; beneath the fills, the operations that keep it: pixel access and
// pace (counts, clock), the progress record (status, step timer), the trace (its cursor), the
// deep stacks (nesting), the panel's record (panel_record.h), and the containers' observer (container_observer.h: the points waiting,
// the line of the last call), which the scheduler points at the current run's. The fills
// themselves never name it.
//
// A fill that runs outside any scheduler (the tests, the benchmarks, a fill called directly)
// runs in the program's own run, which is current whenever no lane is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "container_observer.h"
#include "panel_record.h"

// How often each pixel operation has been called in this run (never reset by the operations
// themselves): the trace numbers its steps by `steps`, tests count calls by them.
struct PixelCounts {
    long plots = 0;
    long reads = 0;
    long spans = 0;
    long steps = 0;
    long long bandPixels = 0;  // pixels covered by the drawn columns' bands (lineThickness wide)
};

// The timing of the run's steps: pace reads it at every step.
struct StepTimer {
    bool everyStep = false;  // the counts are wanted at every step (marking or a waiting series)
    // Nothing but the wait itself is wanted of a step: not everyStep, not step mode, the speed
    // never other than 1 (refreshPlainSteps). pace then takes a quiet wait inline.
    bool plain = false;
    bool inPace = false;          // a step's wait is under way
    std::uint64_t enteredUs = 0;  // clockUs() as it began
    std::uint64_t pacedUs = 0;    // time spent in pace, steps finished so far
};

// The recursive fill in progress: its chain of open calls and the stacks they run on. The
// current stack is known by addresses, so that a level looks at the room left with a compare
// instead of a call.
struct Nesting {
    long depth = 0;              // open calls now
    long limit = 0;              // deepest level an enclosed region allows
    const char* name = "";       // the fill, for the runtime error messages
    std::size_t below = 0;       // stack bytes used on the stacks below the current one
    std::uintptr_t topAt = 0;    // the current stack's first level, where it began
    std::uintptr_t baseAt = 0;   // the current stack's end (frames grow down towards it)
    std::uintptr_t floorAt = 0;  // deeper than this, a level goes on on a further stack
    long stackLastDepth = 0;     // the browser page: the deepest level of the current stack
    std::size_t peak = 0;        // most stack bytes in use at once so far
    long peakDepth = 0;          // the depth at which they were in use
    // The stack one level takes: the distance between the frames of pace called from a level
    // at depth 2 and from its child at depth 3 (0 until the nesting has reached 3).
    std::uintptr_t secondLevelAt = 0;
    std::size_t levelBytes = 0;
    // The open calls are kept one by one (FillRun::calls): the console's runs, whose code pane
    // lists them and whose small steps stop at each call and return; every level then looks
    // at the stack (deep_stack.h: descendLooking).
    bool watched = false;
    long lookMask = 63;  // a level whose depth has none of these bits set looks at the stack
    // Watched, a level is entered from the look, and its own frame is measured there: where it
    // begins at depth 3 (the look's stack as it enters it), then where it calls the look at 4.
    std::uintptr_t watchedLevelAt = 0;
    std::size_t watchedLevelBytes = 0;
};

// The stack one level takes, as measured so far (0 until the nesting has reached 3, or 4 watched).
inline std::size_t levelBytesOf(const Nesting& n) { return n.watched ? n.watchedLevelBytes : n.levelBytes; }

// An open call of a recursive fill, while its nesting is watched: its point and the line of its
// level's code it stands at (the call of the level below it; the innermost, its last call).
struct OpenCall {
    int x, y;
    std::uint_least32_t line;
};

// What the viewer marks for an open recursive call: its pixel, or its span's band.
struct OpenMark {
    int x1, y1, x2, y2;
    bool band;
};

// What one step did, for its sentence (narration.h): the points it took out of a container, what
// it painted (pixels, or a span), and how many wait (the container's points, the open calls)
// once it is done. A step takes at most one point and paints at most four pixels or one span.
struct StepPaint {
    int x, y;         // the pixel; for a span, its start point, as the trace names it
    int top, bottom;  // a span's rows, inclusive
    bool span;
};
struct StepFacts {
    int panel = 0;
    long step = 0;        // the trace's step number
    bool nested = false;  // the recursive fills: `waiting` is the open calls
    int tookCount = 0;
    std::array<StepPaint, 2> took{};
    int paintCount = 0;
    std::array<StepPaint, 4> painted{};
    long waiting = 0;
    bool toldBefore = false;  // an earlier pass of the run (a step back's replay) told it already
    bool empty() const { return tookCount == 0 && paintCount == 0; }
};

// A paint of a run unseen that foretells a fill's order (predict.h): the steps taken before it, and
// the pixel or the span's band it covers.
struct ForetoldPaint {
    long step;
    int x1, y1, x2, y2;
    bool span;
};

struct Schedule;  // the scheduler's, for the lanes that take turns (scheduler.cpp)

// How the run's waiting points are marked for the viewer, as the run's panel began.
struct WaitingMarks {
    bool marking = false;  // the viewer keeps marks (viewShowsWaiting)
    int colour = 0;        // the marks' colour: the fill colour
};

struct FillRun {
    // The points waiting (the containers', the open calls of a recursive fill) and the line of the
    // last call other than pace: the containers' observer, kept by them and by the pixel calls.
    ContainerObserver observed;
    WaitingMarks waiting;
    // The last pace, where the fill waits: its file tells which fill's code it is.
    SourcePlace waitPlace;
    // Its clock, kept by pace and the scheduler: when its next step is due (a clockUs()
    // reading), the fraction of a microsecond its waits so far owe the next one (in 1/64 us),
    // and the due time below which a wait goes on without a turn of another lane.
    std::uint64_t dueUs = 0;
    std::uint64_t owedSixtyFourths = 0;
    std::uint64_t turnEndsUs = std::numeric_limits<std::uint64_t>::max();
    Schedule* schedule = nullptr;  // null: the program's own run, alone
    int lane = 0;                  // its place among the schedule's lanes

    PixelCounts counts;
    // The progress record's: the panel counted into (0: none begun), the counts as it began, and
    // that panel's record while the run counts into it (progress.h), made the panel's own as
    // its fill ends or is given up.
    int panel = 0;
    PixelCounts atStart;
    FillProgress progress;
    StepTimer timer;
    // The trace's cursor: the panel its rows name, and the steps before that panel began.
    int tracePanel = 0;
    long traceStepBase = 0;
    Nesting nesting;
    std::vector<OpenMark> openMarks;  // the open calls' marks, innermost last, while marking
    std::vector<OpenCall> calls;      // the open calls, innermost last, while the nesting is watched
    // What the current step painted, while marking: shown in step mode as the step's wait begins.
    // A step of these fills paints at most four pixels (a point's neighbours) or one band.
    std::array<OpenMark, 4> stepPaints{};
    int stepPaintCount = 0;
    int scanStartY = 0;        // the row the span fill's last scan began at: its span's y in the trace
    bool watchPaints = false;  // plot and drawColumn tell the run-until watch (until.h)
    // plot and isFillable take their whole path out of line: small steps (observed.called), the
    // run-until watch on paints (watchPaints) or the viewer's marks (waiting.marking) are on.
    // Refreshed with timer.plain (refreshPlainSteps) wherever one of them changes.
    bool callsHooked = false;
    bool dry = false;              // a run unseen: its waits are none, its keys unread (until.h)
    StepFacts said;                // the step under way, while its sentences are wanted (narration.h)
    const char* heldAt = nullptr;  // the call a small step holds the fill before (pixel_access.h)
    // A run unseen that foretells: its paints are kept here, in order (predict.h); with watchPaints.
    std::vector<ForetoldPaint>* foretelling = nullptr;
};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one current run, set by the scheduler
extern FillRun* currentRun;  // never null

// The run whose fill is running now.
inline FillRun& fillRun() { return *currentRun; }
// The program's own run: current whenever no lane of a scheduler is.
FillRun& programRun();
