// runtime.h - keyboard, timer, deep stacks, program end and the viewer: the services beside
// the graphics surface.
//
// Who calls it: the fill engine's pacing (delayMs, keyPressed, readKey), the main sequence
// (the final readKey), the point containers (runtimeError when a node cannot be had), the
// recursive fills (runOnStack), the program's entry (exit codes, reportLine).
//
// Outputs (the screenshot, the trace, and any file the program writes for the user): opened
// through outputOpen, which checks everything it can before anything is drawn, and finished at
// every end: at the normal end by their owners, at a break, a signal or a runtime error by
// the program-end path (haltProgram), which commits whatever is still open. See outputOpen.
//
// Keys: a key that produces a character yields that character's code (space 32, Enter 13,
// Esc 27). A key that produces none (cursor and function keys) yields two codes: 0, then at
// the next readKey the key's second code (up 72, down 80, left 75, right 77, home 71, end 79,
// F1..F10 59..68). A break request (Ctrl+Break, Ctrl+C, closing the window, SIGINT, SIGTERM,
// SIGHUP in either back end, or "break" in a key script) makes keyPressed true at once, and the next readKey ends the
// program with exit code 255. At most 16 keys wait, as on a PC keyboard (a key of two codes
// is one key); a key pressed while 16 wait is dropped. A held key's auto-repeat is no press.
//
// Time: the window back end waits in real time against absolute deadlines, so waits do not
// add up drift; the headless back end has a virtual clock that delayMs advances at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Every way the program ends.
enum ExitCode : int {
    exitNormal = 0,
    exitNoGraphics = 1,      // the display cannot be opened
    exitBadCommandLine = 2,  // bad command line, or an output file that cannot be written
    exitTooDeep = 202,       // a recursive fill nested deeper than its region allows
    exitOutOfMemory = 203,   // no memory for a fill's pending points or its stack
    exitBreak = 255,         // a break request at a key read
};

// Waits ms milliseconds (us microseconds); shows every change to the screen at the start of
// the wait.
void delayMs(unsigned ms);
void delayUs(std::uint64_t us);
// True while a key code (or a break request) is waiting. Reads nothing.
bool keyPressed();
// delayUs(us), then keyPressed(): a paced step's wait and look at the keyboard in one call.
bool delayUsThenKeyPressed(std::uint64_t us);
// Takes the next key code, waiting for a key press if none is waiting.
std::uint8_t readKey();
// The mouse, for the scene editor. Coordinates are the logical screen's pixels, whatever the
// window's scale; a pointer over the window's bars or dragged out of it gives a point just
// off the screen (-1, or the width or height). Buttons: 1 left, 2 middle, 3 right. The
// headless back end has no mouse: its key script can name pointer events (key_script.cpp).
// While nobody reads them, at most maxPointerEvents wait and later ones are dropped.
enum class PointerAction { press, release, move };
struct PointerEvent {
    PointerAction action = PointerAction::move;
    int button = 0;  // press and release: 1 to 3; move: 0
    int x = 0, y = 0;
    bool shift = false;  // Shift was held (press and release)
    bool operator==(const PointerEvent&) const = default;
};
constexpr std::size_t maxPointerEvents = 4096;
// Takes the next pointer event into `event`; false when none is waiting. Never waits.
bool pointerEvent(PointerEvent& event);
// Shows the screen, then waits, without spinning, until a key, a break request or a pointer
// event is waiting. Headless with nothing left in the script, an Enter is pressed, as at
// readKey.
void waitForInput();

// Milliseconds (microseconds) since graphics was opened: virtual time headless, real time in
// the window.
std::uint64_t clockMs();
std::uint64_t clockUs();

// Sets the process up before anything else: closed standard streams are reopened on
// /dev/null (so no file the program opens takes their place), SIGINT, SIGTERM and SIGHUP
// become break requests, SIGPIPE and SIGXFSZ are ignored (the failed write reports them), and
// memory that cannot be had ends the run with "Runtime error 203 at <place>" (see
// setRuntimePlace) instead of an exception. The program's entry calls it first.
void startProgram();
// Whether standard output (1) or standard error (2) was closed when startProgram ran.
bool streamWasClosed(int fd);
// The place a failed allocation names in its runtime error line: what the program is doing
// (e.g. "parseOptions"). The place must outlive the run (a string literal).
void setRuntimePlace(const char* place);

// Opens an output file. `label` names it in messages ("trace", "screenshot"); a failure line
// reads: cannot write <label> "<path>": <reason>. Returns its id (0 or more), or -1 with `line`
// set. One rule for every output:
//   - a regular file, named directly or through symbolic links (which stay links), is written
//     to a temporary ".festo-XXXXXX" in the folder of the file finally written and renamed
//     over it when complete; the replaced file keeps its permission bits. A file with several
//     hard links, a dangling link, a folder, a file this process may not write are refused.
//   - anything else that can be opened for writing (a FIFO, a terminal, a device, "-" for
//     standard output) is a stream, written straight through and never replaced; a FIFO with
//     no reader is refused rather than waited for.
//   - two outputs naming the same file are refused.
int outputOpen(const std::string& label, const std::string& path, std::string& line);
// Appends bytes. "" or the failure line; after a failure the output is abandoned (its
// temporary removed, the earlier file untouched).
std::string outputWrite(int id, const void* bytes, std::size_t size);
// Completes the output (rename, or close the stream). "" or the failure line, as outputWrite.
std::string outputCommit(int id);
// Drops the output: its temporary is removed; the target is left as it was.
void outputAbandon(int id);
// The exit code of an end at which an output could not be written, and of haltOnOutputError;
// the program sets it at configuration.
void setOutputFailureExitCode(int code);
// Ends the run because an output failed: reports `line`, finishes every other output as at a
// break, and exits with the output failure code.
[[noreturn]] void haltOnOutputError(const std::string& line);

// Runs body(arg) on a stack of its own of at least `bytes` bytes, entered on this thread, and
// returns true when body returns; false, without running body, when no such stack can be had.
// Calls may nest (body may call runOnStack again). The stacks are kept for later calls.
bool runOnStack(std::size_t bytes, void (*body)(void*), void* arg);
// Bytes left below the caller's frame on the innermost stack of the running line of control
// (its runOnStack calls, or the fiber's own stack); 0 when on the thread's stack.
std::size_t stackRoomLeft();

// Fibers: bodies that take turns with the main line of control, each on a stack of its own,
// all on this thread. fiberStart makes one (-1 when no stack can be had; at most 8 at once);
// fiberResume, from the main line only, runs it until it calls fiberYield or its body returns,
// and tells whether it has more to do. Inside a fiber, runOnStack and stackRoomLeft work on
// that fiber's own chain of stacks.
int fiberStart(std::size_t bytes, void (*body)(void*), void* arg);
bool fiberResume(int fiberId);
void fiberYield();

// "festo: <message>" as one line on stderr; control bytes in the message are shown escaped
// (\n, \x1b), so a line never splits and never sends the terminal a command.
void reportLine(std::string_view message);

// Ends the run at once: "Runtime error <code> at <place>" on stderr, the outputs finished as
// at a break, exit code `code`.
[[noreturn]] void runtimeError(int code, const char* place);
// Ends the run with `code`: the screenshot (if asked for) written as the screen is, every
// output still open committed. When an output cannot be finished, its line is reported and
// the exit code is the output failure code instead, unless `code` is a runtime error's (202,
// 203), which stays.
[[noreturn]] void haltProgram(int code);

// The program's last words at every end through haltProgram (the normal end, a break or a
// signal, 202, 203): set once by the program, called first thing in haltProgram, at most once,
// before the outputs are finished, so that what it writes into one of them is committed with
// the rest. It returns "" or one line saying what it could not write; that line is reported
// and the end counts as an output failure. It must not end the program itself.
void setEndReport(std::string (*report)());

// The viewer: what the person watching is shown besides the screen.
//
// The screen (the framebuffer) holds exactly the demonstration's picture; getpixel, the fills
// and the screenshot see nothing else. Everything here is composed by the back end over the
// screen (the waiting points, in the light variant of a panel's colour) or beside it (the
// status strip below the screen, the window title), and recorded with it where a recording is
// asked for. With the plain view (ScreenOptions::plain, --plain) none of it is shown.
//
// Who calls it: the fill engine (each fill's state and counts, its waiting points, the speed)
// and the main sequence (which panel is active, the end). The calls are cheap when nothing is
// shown: a headless run without a recording keeps nothing.

// How far a panel's fill is.
enum class FillState { waiting, running, paused, done };

// One panel's line in the status strip.
struct PanelStatus {
    const char* shortName = "";  // "recursive", "queue", "stack", "spans"
    FillState state = FillState::waiting;
    long steps = 0;    // pace calls of this fill
    long painted = 0;  // pixels painted; spans drawn for the span fill
    long reads = 0;    // isFillable calls
    long waiting = 0;  // points waiting now: queue or stack size, nesting depth, open spans
    long peakWaiting = 0;
    double pacedMs = 0;     // this fill's paced time so far
    const char* name = "";  // "fillByQueue": the window title's name (shortName when empty)
};

// Panels are numbered 1 to 4.
void viewSetPanel(int panel, const PanelStatus& status);
// The panel whose fill runs now (0: none); the window title names it and its state.
void viewSetActivePanel(int panel);
// The speed factor as shown: "1/8" ... "64", "max"; and whether step mode is on.
void viewSetSpeed(const char* factor, bool stepMode);
// All fills are done: the strip says "done: press a key to leave".
void viewSetFinished();
// The scene editor runs (--edit): the strip shows `help` (what the buttons do, the start)
// instead of the fills' lines, and a full-screen window shows the mouse cursor. The text is
// copied.
void viewSetEditing(bool editing, const char* help = "");
bool viewIsEditing();

// Marks or unmarks a waiting point, in the active viewport's coordinates (cut to it), shown in
// the light variant of `colour` (a palette index 0..15) while marked. A span fill's open span
// marks its whole band (x1..x2, y1..y2, inclusive).
void viewMarkWaiting(int x, int y, int colour, bool waiting);
void viewMarkWaitingBand(int x1, int y1, int x2, int y2, int colour, bool waiting);
// The walls are what is on screen now: the non-black pixels of the box (active viewport
// coordinates, cut to it) are shown from now on with their edges (those beside a black pixel)
// in the light variant of their colour, so that a wall and the paint of its colour can be told
// apart. The screen itself is unchanged. Called once per panel before the fills; like the
// marks, nothing is kept in the plain view or headless without a recording.
void viewMarkWalls(int x1, int y1, int x2, int y2);
// Whether marks are kept at all (false headless without a recording, or with the plain view):
// a fill may skip the calls when this is false.
bool viewShowsWaiting();

// The light variant of a palette colour: 1 blue -> 9, 2 green -> 10, 4 red -> 12, and so on;
// yellow (14) and the light colours themselves have none lighter and show as white (15).
int lightVariant(int colour);
