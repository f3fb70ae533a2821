// panel_record.h - one panel's record: its status as the strip shows it and its numbers for the
// end of the run.
//
// Who calls it: the progress record (progress.h), which keeps one per panel for the stats and
// the chart; the run record (fill_run.h), which holds its panel's while its fill counts into it,
// so that a step writes only its own run's record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FillRun;

// How far a panel's fill is. A fill that has not begun is `waiting` for its turn; the strip
// says "not started".
enum class FillState { waiting, running, paused, done };

// One panel's status, as the strip shows it.
struct PanelStatus {
    const char* shortName = "";  // "recursive", "queue", "stack", "spans": the strip's words set it
    FillState state = FillState::waiting;
    long steps = 0;    // pace calls of this fill
    long painted = 0;  // pixels painted; spans drawn for the span fill
    long reads = 0;    // isFillable calls
    long waiting = 0;  // points waiting now: queue or stack size, nesting depth, open spans
    long peakWaiting = 0;
    double pacedMs = 0;     // this fill's paced time so far, the time keys held it included
    double ownMs = 0;       // its own paced time: its steps' waits, without what keys held
    double heldMs = 0;      // the time keys held it: pauses, step keys, key reads' waits
    const char* name = "";  // "fillByQueue": the window title's name (shortName when empty)
};

// After `step` waits of a fill, `waiting` points waited, and `painted` pixels were painted (for
// the span fill, those its bands cover).
struct WaitingSample {
    long long step;
    long long waiting;
    long long painted = 0;
    bool operator==(const WaitingSample&) const = default;
};

// A panel's record: while its fill runs, the run's own copy (FillRun::progress) is the one kept
// up, and the panel's table entry points at that run.
struct FillProgress {
    PanelStatus status;            // as the viewer was last told
    long plots = 0;                // plot calls
    long spans = 0;                // drawColumn calls: spans drawn
    long long bandPixels = 0;      // pixels covered by the drawn spans' bands
    std::uint64_t pacedUs = 0;     // time spent in pace, steps finished so far
    std::uint64_t heldUs = 0;      // of the time in pace, what keys held it (not its own time)
    std::uint64_t keyStepsUs = 0;  // the waits of the steps that a step key took in place of them
    bool started = false;
    std::size_t stackPerLevel = 0;             // the recursive fills: stack bytes one level takes (0: none)
    std::vector<WaitingSample> waitingSeries;  // only with progressRecordWaiting(true)
    FillRun* run = nullptr;                    // the run counting into it, until its fill ends
};
