// until.cpp - the run-until watch: the events' texts, their moments, and the stop they make.
//
// The watch costs nothing while disarmed: pace looks at one flag, plot and drawColumn at their
// run's watchPaints, which only a pixel or an overstep event sets.
#include "until.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "console_keys.h"
#include "graph.h"
#include "pixel_access.h"
#include "progress.h"
#include "scheduler.h"
#include "trace.h"

namespace {
// Decimal digits only, the whole of [first, last), at most `most`.
bool readCount(const char* first, const char* last, long most, long& value) {
    if (first == last || *first < '0' || *first > '9') return false;
    const auto [end, error] = std::from_chars(first, last, value);
    if (end != last) return false;
    // Digits too many to store: the most there can be (a step beyond every fill's last).
    if (error == std::errc::result_out_of_range) value = most;
    return (error == std::errc{} || error == std::errc::result_out_of_range) && value <= most;
}

constexpr long mostSteps = std::numeric_limits<long>::max();
constexpr long mostCoordinate = 32767;

std::string pixelParse(const std::string& text, UntilEvent& event) {
    const std::string point = text.substr(6);
    const std::size_t comma = point.find(',');
    long x = 0, y = 0;
    const char* begin = point.data();
    if (comma == std::string::npos || !readCount(begin, begin + comma, mostCoordinate, x) ||
        !readCount(begin + comma + 1, begin + point.size(), mostCoordinate, y))
        return "--until " + text +
               ": expected pixel:X,Y in the scene's own coordinates (as --start), e.g. pixel:100,80";
    event.x = static_cast<int>(x);
    event.y = static_cast<int>(y);
    return "";
}

std::string panelParse(const std::string& text, const std::string& panel, int& at) {
    long value = 0;
    if (!readCount(panel.data(), panel.data() + panel.size(), 4, value) || value < 1)
        return "--until " + text + ": the panel must be 1 to 4";
    at = static_cast<int>(value);
    return "";
}
}  // namespace

std::string momentParse(const std::string& text, Moment& moment, const std::string& what) {
    const std::size_t colon = text.find(':');
    long panel = 0, step = 0;
    const char* begin = text.data();
    if (colon == std::string::npos || !readCount(begin, begin + colon, 9, panel) ||
        !readCount(begin + colon + 1, begin + text.size(), mostSteps, step))
        return what + text + ": expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100";
    if (panel < 1 || panel > 4) return what + text + ": the panel must be 1 to 4";
    moment = Moment{static_cast<int>(panel), step};
    return "";
}

std::string untilParse(const std::string& text, UntilEvent& event) {
    UntilEvent parsed;
    parsed.text = text;
    std::string reason;
    if (text == "next") {
        parsed.kind = UntilKind::next;
    } else if (text == "overstep") {
        parsed.kind = UntilKind::overstep;
    } else if (text.starts_with("step:")) {
        parsed.kind = UntilKind::step;
        reason = momentParse(text.substr(5), parsed.at, "--until step:");
    } else if (text.starts_with("pixel:")) {
        parsed.kind = UntilKind::pixel;
        reason = pixelParse(text, parsed);
    } else if (text.starts_with("peak:")) {
        parsed.kind = UntilKind::peak;
        reason = panelParse(text, text.substr(5), parsed.at.panel);
    } else {
        reason = "--until " + text + ": expected step:PANEL:STEP, pixel:X,Y, peak:PANEL, next or overstep";
    }
    if (!reason.empty()) return reason;
    event = parsed;
    return "";
}

void untilArm(const UntilEvent& event, bool stepThere) {
    UntilWatch& w = untilWatch();
    const UntilHooks hooks = w.hooks;
    w = UntilWatch{};
    w.hooks = hooks;
    w.event = event;
    w.armed = event.kind != UntilKind::none;
    w.stepThere = stepThere;
    w.beganPanel = fillRun().panel;
    if (!w.armed) fillRun().watchPaints = false;
    refreshPlainSteps(fillRun());  // a watched run's waits take the whole step
}

void untilSetHooks(const UntilHooks& hooks) { untilWatch().hooks = hooks; }

void untilClicked(int x, int y) {
    UntilEvent event;
    event.kind = UntilKind::pixel;
    event.x = x;
    event.y = y;
    event.onScreen = true;
    event.text = "a click at " + std::to_string(x) + "," + std::to_string(y);
    untilArm(event, true);
    lanesWatchPaints(true);
}

ViewportPixels viewportPixels() {
    ViewPortType view{};
    getviewsettings(view);
    ViewportPixels kept{view.right - view.left + 1, view.bottom - view.top + 1, {}};
    kept.pixels.reserve(static_cast<std::size_t>(kept.width) * static_cast<std::size_t>(kept.height));
    for (int y = 0; y < kept.height; ++y)
        for (int x = 0; x < kept.width; ++x) kept.pixels.push_back(static_cast<std::uint8_t>(getpixel(x, y)));
    return kept;
}

void putBack(const ViewportPixels& kept) {
    std::size_t i = 0;
    for (int y = 0; y < kept.height; ++y)
        for (int x = 0; x < kept.width; ++x, ++i)
            if (getpixel(x, y) != kept.pixels[i]) putpixel(x, y, kept.pixels[i]);
}

namespace {
// The most points the fill keeps waiting at once, from this screen: the fill run unseen, in a
// record of its own, without waits, trace rows or marks; the screen put back afterwards.
long peakOf(void (*fill)(std::int16_t, std::int16_t), std::int16_t x, std::int16_t y) {
    const ViewportPixels kept = viewportPixels();
    FillRun unseen;
    unseen.dry = true;
    const int trace = std::exchange(traceOutput, -1);
    runAside(unseen, fill, x, y);
    traceOutput = trace;
    putBack(kept);
    return unseen.observed.peak;
}

// The event has come: the watch is disarmed, the program told, and the run paused (or stepping).
void stopHere(FillRun& run, bool beyondEnd, long lastStep) {
    UntilWatch& w = untilWatch();
    const UntilEvent event = w.event;
    const bool stepThere = w.stepThere;
    const UntilHooks hooks = w.hooks;
    w.armed = w.due = false;
    run.watchPaints = false;
    if (hooks.reached) hooks.reached(event, beyondEnd, lastStep);
    if (paceStepMode()) return;  // every step waits for a key already
    if (stepThere) return paceEnterStepMode();
    // Timed as a space's pause is: in the step's paced time.
    progressStepBegins(run, clockUs());
    pacePauseHere();
    progressStepEnds(run, clockUs());
    if (hooks.resumed) hooks.resumed();
}

long stepNow(const FillRun& run) { return run.counts.steps - run.atStart.steps; }

bool wallAt(const UntilWatch& w, int x, int y) {
    if (x < 0 || y < 0 || x >= w.wallsWidth || y >= w.wallsHeight) return false;
    return w.walls[static_cast<std::size_t>(y) * static_cast<std::size_t>(w.wallsWidth) +
                   static_cast<std::size_t>(x)] != 0;
}

// A span about to be drawn at column x: whether its level stepped here across a wall.
void checkOverstep(FillRun& run, UntilWatch& w, int x) {
    if (w.walls.empty()) {  // the first span: the screen is as the fill began
        const ViewportPixels screen = viewportPixels();
        w.wallsWidth = screen.width;
        w.wallsHeight = screen.height;
        w.walls.resize(screen.pixels.size());
        for (std::size_t i = 0; i < screen.pixels.size(); ++i) w.walls[i] = screen.pixels[i] == fillColour ? 1 : 0;
    }
    const auto depth = static_cast<std::size_t>(std::max(0L, run.nesting.depth));
    if (w.spanColumns.size() < depth + 1) w.spanColumns.resize(depth + 1);
    w.spanColumns[depth] = x;
    if (depth < 2) return;
    const int parent = w.spanColumns[depth - 1];
    const int side = x > parent ? 1 : -1;
    for (int c = parent + side; c != x; c += side)
        if (wallAt(w, c, run.scanStartY)) w.due = true;
}
}  // namespace

void untilPanelBegins(int panel, int x, int y, void (*fill)(std::int16_t, std::int16_t), std::int16_t seedX,
                      std::int16_t seedY) {
    UntilWatch& w = untilWatch();
    FillRun& run = fillRun();
    run.watchPaints = false;
    if (!w.armed) return;
    const UntilKind kind = w.event.kind;
    run.watchPaints = kind == UntilKind::pixel || kind == UntilKind::overstep;
    refreshPlainSteps(run);  // plot and drawColumn tell the watch
    if (w.event.onScreen) return;
    w.pixelX[panel] = x;
    w.pixelY[panel] = y;
    if (kind == UntilKind::overstep) {
        w.walls.clear();
        w.spanColumns.clear();
    }
    if (kind == UntilKind::peak && w.event.at.panel == panel) w.peak = peakOf(fill, seedX, seedY);
}

void untilFillEnds() {
    UntilWatch& w = untilWatch();
    FillRun& run = fillRun();
    if (!w.armed) return;
    const bool ofThisPanel =
        (w.event.kind == UntilKind::step || w.event.kind == UntilKind::peak) && w.event.at.panel == run.panel;
    if (w.due || ofThisPanel) stopHere(run, !w.due && w.event.kind == UntilKind::step, stepNow(run));
}

void untilAtWait(FillRun& run) {
    if (run.dry || run.panel == 0) return;
    UntilWatch& w = untilWatch();
    // The paints so far belong to the steps before this wait.
    const long step = stepNow(run) - 1;
    switch (w.event.kind) {
        case UntilKind::step:
            if (run.panel == w.event.at.panel && step >= w.event.at.step) w.due = true;
            break;
        case UntilKind::peak:
            if (run.panel == w.event.at.panel && run.observed.peak >= w.peak) w.due = true;
            break;
        case UntilKind::next:
            if (w.beganPanel == 0) w.beganPanel = run.panel;
            if (run.panel != w.beganPanel) w.due = true;
            break;
        default: break;
    }
    if (w.due) stopHere(run, false, step);
}

void untilPainted(FillRun& run, int x1, int y1, int x2, int y2, bool span) {
    if (run.foretelling) {
        const int band = span ? lineThickness / 2 : 0;
        run.foretelling->push_back(ForetoldPaint{run.counts.steps, x1 - band, y1, x2 + band, y2, span});
        return;
    }
    UntilWatch& w = untilWatch();
    if (!w.armed || run.dry || run.panel < 1 || run.panel > 4) return;
    if (w.event.kind == UntilKind::overstep) {
        if (span) checkOverstep(run, w, x1);
        return;
    }
    const int band = span ? lineThickness / 2 : 0;
    const auto p = static_cast<std::size_t>(run.panel);
    int x = w.pixelX[p], y = w.pixelY[p];
    if (w.event.onScreen) {
        ViewPortType view{};
        getviewsettings(view);
        x = w.event.x - view.left;
        y = w.event.y - view.top;
    }
    if (x >= x1 - band && x <= x2 + band && y >= y1 && y <= y2) w.due = true;
}
