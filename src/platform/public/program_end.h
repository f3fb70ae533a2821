// program_end.h - every way the program ends, and its one-line messages.
//
// Who calls it: the program's entry (the exit codes, reportLine), the point containers and the
// recursive fills (runtimeError when a node or a stack cannot be had), the key reads (a break
// ends through haltProgram), and the program's end reports (addEndReport).
//
// Ends that cannot return to main go through haltProgram or runtimeError, the one path that
// writes the screenshot, runs the end reports and finishes every output still open.
#pragma once

#include <cstddef>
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
// signal, 202, 203): the reports added (the stats, the chart, ...) are called in the order they
// were added, first thing in haltProgram, each at most once, before the outputs are finished, so
// that what one writes into an output is committed with the rest. Each returns "" or one line
// saying what it could not write; each such line is reported and the end counts as an output
// failure. A report must not end the program itself. Adding a report already added changes
// nothing; at most maxEndReports are kept.
using EndReport = std::string (*)();
constexpr std::size_t maxEndReports = 4;
void addEndReport(EndReport report);
// Forgets every report added (a test's next run starts with none).
void clearEndReports();
