// console.cpp - the console's runs, the keys that choose the next one, and its key help.
#include "console.h"

#include <random>
#include <vector>

#include "code_view.h"
#include "demo.h"
#include "editor.h"
#include "graph.h"
#include "key_help.h"
#include "keyboard.h"
#include "layout.h"
#include "narrate.h"
#include "page_setup.h"
#include "panel_status.h"
#include "predict.h"
#include "progress.h"
#include "race.h"
#include "run_stats.h"
#include "scene.h"
#include "scheduler.h"
#include "screen_config.h"
#include "simulate.h"
#include "trace.h"
#include "until.h"
#include "viewer.h"

namespace {

constexpr int consoleF1Key = consoleExtended + f1Key;

enum class NextRun { none, restart, replay, edit, simulate, quit };

constexpr int consoleLeftKey = consoleExtended + leftKey;
constexpr int consoleHomeKey = consoleExtended + homeKey;
constexpr int consoleEndKey = consoleExtended + endKey;

// The console's state, on runConsole's stack: the hooks get it as their owner.
struct Console {
    bool tracing = false;
    bool race = false;
    int onlyPanel = 0;  // 0: all four
    bool helpShown = false;
    ConsoleMode mode = ConsoleMode::running;
    NextRun next = NextRun::none;
    StartOption commandStart;  // the start as the command line (or a saved scene) gave it
    bool finished = false;     // the last run's fills all ended: its done picture is shown
    int runsBegun = 0;
    bool openAt = false;  // the first run opens at a moment (--at): its replay is under way
    Moment replayTo;      // the moment the next pass of the same run is replayed to
    bool replayToEnd = false;
    int simulatePanel = 0;  // the fill that y (or --simulate) asked to be
};

// The panel in turn: the fill that runs now (the first still under way), else the last that ran;
// with one panel chosen, that one.
int panelInTurn(const Console& c) {
    if (c.onlyPanel != 0) return c.onlyPanel;
    int last = 0;
    for (int panel = 1; panel <= 4; ++panel) {
        const FillProgress& p = progressOfPanel(panel);
        if (p.started && p.status.state != FillState::done) return panel;
        if (p.started) last = panel;
    }
    return last != 0 ? last : 1;
}

// The moment the run is at: its steps taken so far, every panel's, but those of the other
// fills under way in a race, each held in its step until its turn comes (a step's moment is
// its turn).
long momentNow() {
    long taken = 0, underWay = 0;
    for (int panel = 1; panel <= 4; ++panel) {
        const PanelStatus& status = progressOfPanel(panel).status;
        taken += status.steps;
        if (status.steps > 0 && status.state != FillState::done) ++underWay;
    }
    return taken - (underWay > 1 ? underWay - 1 : 0);
}

// Left or b: the moment before this one (from the done picture, the last step); Home: the
// first step; End: the run's end, without waits.
NextRun replayKey(Console& c, int key) {
    c.replayToEnd = key == consoleEndKey;
    const long now = momentNow();
    const long to = key == consoleHomeKey ? 1 : c.finished ? now : now - 1;
    c.replayTo = Moment{0, 0, to < 1 ? 1 : to};
    return NextRun::replay;
}

void showHelp(const Console& c) { viewSetOverlay(c.helpShown ? consoleHelp(c.mode) : std::vector<ViewItem>{}); }

void setMode(Console& c, ConsoleMode mode) {
    c.mode = mode;
    if (c.helpShown) showHelp(c);
}

// The start for a new scene: the command line's where it lies inside it, else the seed rule.
void chooseScene(Console& c, const Scene& scene) {
    activeScene = scene;
    const bool fits =
        c.commandStart.given && startCheck(scene, false, getmaxx() + 1, getmaxy() + 1, c.commandStart).empty();
    startOption = fits ? c.commandStart : StartOption{};
}

// The named scenes in the order [ and ] step through them.
constexpr SceneKind namedScenes[] = {SceneKind::figure, SceneKind::square, SceneKind::serpentine,
                                     SceneKind::dots,   SceneKind::maze,   SceneKind::gaps};
constexpr int namedCount = 6;

void stepScene(Console& c, int by) {
    int at = -1;
    for (int i = 0; i < namedCount; ++i)
        if (namedScenes[i] == activeScene.kind) at = i;
    if (at < 0) at = by > 0 ? -1 : namedCount;  // from a picture: the first or the last
    Scene scene;
    scene.kind = namedScenes[(at + by + namedCount) % namedCount];
    chooseScene(c, scene);
}

// Each press the next seed of one series, so that a run with the same keys draws the same mazes.
void newMaze(Console& c) {
    std::mt19937 rng(activeScene.kind == SceneKind::maze ? activeScene.mazeSeed : defaultMazeSeed);
    Scene scene;
    scene.kind = SceneKind::maze;
    scene.mazeSeed = static_cast<std::uint32_t>(rng());
    chooseScene(c, scene);
}

// A key that chooses the next run, or the help; what it asks for.
NextRun chooseNext(Console& c, int key) {
    if (key >= '0' && key <= '4') {
        c.onlyPanel = key - '0';
        return NextRun::restart;
    }
    switch (key) {
        case 'b':
        case 'B':
        case consoleLeftKey:
        case consoleHomeKey: return replayKey(c, key);
        case consoleEndKey: return c.finished ? NextRun::none : replayKey(c, key);
        case 'r':
        case 'R': return NextRun::restart;
        case 't':
        case 'T': c.race = !c.race; return NextRun::restart;
        case 'e':
        case 'E': return NextRun::edit;
        case 'y':
        case 'Y': c.simulatePanel = panelInTurn(c); return NextRun::simulate;
        case 'm':
        case 'M': newMaze(c); return NextRun::restart;
        case '[': stepScene(c, -1); return NextRun::restart;
        case ']': stepScene(c, 1); return NextRun::restart;
        case 'q':
        case 'Q':
        case escKey: return NextRun::quit;
        case '?':
        case consoleF1Key:
            c.helpShown = !c.helpShown;
            showHelp(c);
            return NextRun::none;
        case 'c':
        case 'C': codeViewToggle(); return NextRun::none;
        case 'w':
        case 'W': narrateToggleStrip(); return NextRun::none;
        case 'p':
        case 'P': predictToggle(); return NextRun::none;
        default: return NextRun::none;
    }
}

bool isHelpKey(int key) { return key == '?' || key == consoleF1Key; }
bool isViewKey(int key) {
    return isHelpKey(key) || key == 'c' || key == 'C' || key == 'w' || key == 'W' || key == 'p' || key == 'P';
}

// The console's hook: a key that is not pace's own, in the middle of a run or at its done
// picture, where Enter ends the session too.
ConsoleVerdict runKey(void* owner, int key) {
    Console& c = *static_cast<Console*>(owner);
    if (c.mode != ConsoleMode::done && (key == 'x' || key == 'X')) {
        // In a race every fill began at once: no fill is next.
        if (c.race) return ConsoleVerdict::handled;
        UntilEvent next;
        next.kind = UntilKind::next;
        next.text = "next";
        untilArm(next);
        return ConsoleVerdict::goOn;
    }
    c.next = c.mode == ConsoleMode::done && key == enterKey ? NextRun::quit : chooseNext(c, key);
    if (c.next != NextRun::none) return ConsoleVerdict::endRun;
    return isViewKey(key) ? ConsoleVerdict::handled : ConsoleVerdict::ignored;
}

// The page's link follows the state: a pause holds the run at its moment, step mode tells its
// moment at each step's key (runHeld), and a run that goes on is at no moment.
void runStateChanged(void* owner, ConsoleState state) {
    Console& c = *static_cast<Console*>(owner);
    setMode(c, state == ConsoleState::paused     ? ConsoleMode::paused
               : state == ConsoleState::stepping ? ConsoleMode::stepping
                                                 : ConsoleMode::running);
    pageTellStepMode(state == ConsoleState::stepping);
    if (state == ConsoleState::paused) pageTellMoment(momentHeld());
    if (state == ConsoleState::running) pageTellMomentGone();
}

void runHeld(void* /*owner*/) { pageTellMoment(momentHeld()); }

// The editor's keys that are not its own: the help, and Esc, which leaves it without a run.
bool editorKey(void* owner, int key) {
    Console& c = *static_cast<Console*>(owner);
    if (isHelpKey(key)) chooseNext(c, key);
    return key == escKey;
}

// The picture stays until a key chooses the next run or the end, read by the same loop as the
// keys of a run (a break request ends the program there).
NextRun awaitEndKey(Console& c) {
    c.next = NextRun::none;
    consoleKeys(ConsoleState::done);
    return c.next;
}

// Whether the scene is a picture of another size than the largest panel's scene area, whose
// pixels are not the editor's.
bool isForeignPicture(const Scene& scene) {
    const SceneArea bounds = sceneBounds();
    return scene.kind == SceneKind::picture &&
           (scene.picture.width != bounds.width() || scene.picture.height != bounds.height());
}

// Whether Enter ended the editing (Esc leaves it without a run).
bool editNow(Console& c) {
    // The editor's scene is a picture of the largest panel's scene area: a start in another
    // picture's pixels would mean another place. One the editor drew keeps its start.
    if (isForeignPicture(activeScene)) startOption = StartOption{};
    setMode(c, ConsoleMode::editing);
    return editScene(editorKey, &c);
}

// The done picture and what it is made of until the next run: the screen, the scene and start
// it ran on, the panels' numbers (the stats and the chart read them at the end).
struct RunBefore {
    Scene scene;
    StartOption start;
    bool finished = false;
    std::vector<std::uint8_t> screen;  // only when finished: the done picture, row after row
    ProgressRecords records{};
    CodeFocus code;  // where the code pane showed the last fill end
};

void wholeScreenViewport() { setviewport(0, 0, getmaxx(), getmaxy(), 1); }

RunBefore keepRunBefore(const Console& c) {
    RunBefore before{activeScene, startOption, c.finished, {}, {}, codeViewFocus()};
    if (!c.finished) return before;
    wholeScreenViewport();
    before.screen.reserve(static_cast<std::size_t>(getmaxx() + 1) * static_cast<std::size_t>(getmaxy() + 1));
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x) before.screen.push_back(static_cast<std::uint8_t>(getpixel(x, y)));
    before.records = progressRecords();
    return before;
}

// The screen as a fresh run finds it. Until the next run's fills begin, an end's screenshot is
// the picture of the run before, finished or cut short, as its numbers are.
void freshScreen() {
    screenshotKeepsScreen();
    viewClearMarks();
    viewSetFinished(false);
    redrawScreen();
}

// One run and what comes after it; `replay`: another pass of the same run, up to a moment.
NextRun runOnce(Console& c, bool replay = false) {
    if (replay) {
        replayBegin(c.replayTo, c.replayToEnd, false);
    } else {
        if (c.runsBegun > 0) untilArm(UntilEvent{});  // the command line's event is the first run's
        if (c.tracing && c.runsBegun > 0) traceBeginRun();
        if (c.runsBegun > 0) narrateBeginRun();
        predictBeginRun();
        if (!c.openAt || c.runsBegun > 0) replayForget();
        statsForgetSimulated();  // the numbers are this run's from now on
        ++c.runsBegun;
        pageTellRun(c.race, c.onlyPanel);
    }
    c.finished = false;
    markWalls();
    setMode(c, paceStepMode() ? ConsoleMode::stepping : ConsoleMode::running);
    c.next = NextRun::none;
    screenshotFollowsScreen();  // this run's picture from its first step on
    const bool stepping = paceStepMode();
    const bool ended = runChosenFills(c.tracing, c.race, c.onlyPanel);
    if (replay && c.replayToEnd) {
        replayStop();
        paceSetStepMode(stepping);  // End runs on in the mode it found
    }
    if (!ended) return c.next;
    c.finished = true;
    pageTellMomentGone();  // the done picture is the run's end, which a link reaches by itself
    writeScreenshot();     // the finished picture is on disk while the next key is awaited
    viewSetFinished();
    setMode(c, ConsoleMode::done);
    return awaitEndKey(c);
}

// The run before as it ended: its walls outlined as its fills found them, its paint, its numbers,
// its code.
NextRun backToDone(Console& c, const RunBefore& before) {
    markWalls();
    wholeScreenViewport();
    std::size_t i = 0;
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x, ++i)
            if (getpixel(x, y) != before.screen[i]) putpixel(x, y, before.screen[i]);
    progressRestore(before.records);
    codeViewShowAgain(before.code);
    viewSetFinished();
    setMode(c, ConsoleMode::done);
    return awaitEndKey(c);
}

// The editor, then a run of what was drawn; or, left with Esc, back to the done picture of the
// run before, or when that run did not finish, a run of the scene before.
NextRun editThenRun(Console& c) {
    const RunBefore before = keepRunBefore(c);
    if (c.runsBegun > 0) freshScreen();
    if (editNow(c)) return runOnce(c);
    activeScene = before.scene;
    startOption = before.start;
    freshScreen();
    return before.finished ? backToDone(c, before) : runOnce(c);
}

// Be the fill, then back: to the done picture of the run before, or a run of the scene before when
// that run had not finished.
NextRun simulateThenBack(Console& c) {
    const RunBefore before = keepRunBefore(c);
    runSimulation(c.simulatePanel, true);
    freshScreen();
    return before.finished ? backToDone(c, before) : runOnce(c);
}

}  // namespace

void runConsole(bool tracing, bool race, int onlyPanel, int simulatePanel) {
    Console c;
    c.onlyPanel = onlyPanel;
    c.openAt = schedulePolicy().replay.active;
    c.tracing = tracing;
    c.race = race;
    c.commandStart = startOption;
    paceSetConsole(ConsoleHook{runKey, runStateChanged, &c, runHeld});
    pageOfferConsole();
    setupScreen();
    c.simulatePanel = simulatePanel;
    NextRun next = simulatePanel != 0 ? NextRun::simulate : editOptions.enabled ? NextRun::edit : NextRun::restart;
    while (next != NextRun::quit) {
        if (next == NextRun::edit) {
            next = editThenRun(c);
            continue;
        }
        if (next == NextRun::simulate) {
            next = simulateThenBack(c);
            continue;
        }
        if (c.runsBegun > 0) freshScreen();
        next = runOnce(c, next == NextRun::replay);
    }
    paceSetConsole(ConsoleHook{});
    if (tracing) traceClose();
    narrateClose();
    closegraph();
}
