// outputs.h - the files the program writes for the user: screenshot, trace, stats, recording,
// chart, scene.
//
// Who calls it: whatever writes an output (the trace, the stats, the chart, the scene editor);
// the platform's own screenshot and recording go through it too.
//
// An output is opened through outputOpen, which checks everything it can before anything is
// drawn, and finished at every end: at the normal end by its owner, at a break, a signal or a
// runtime error by the program-end path (haltProgram, program_end.h), which commits whatever
// is still open.
#pragma once

#include <cstddef>
#include <string>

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
// Starts the content of an output over: the next writes replace what was written before. A
// regular file already committed gets a new temporary; a stream can be started over only
// before anything was written to it. "" or the failure line (the output is then abandoned).
std::string outputRestart(int id);
// Writes all `size` bytes to the open descriptor `fd`, through short writes and interruptions
// by signals (a descriptor that someone made non-blocking is waited on): the one loop that
// writes everything, the outputs' own writes and the chart's drawing process's pipe (chart.h).
// "" or the reason.
std::string outputWriteAll(int fd, const void* bytes, std::size_t size);
// Drops the output: its temporary is removed; the target is left as it was.
void outputAbandon(int id);
// The exit code of an end at which an output could not be written, and of haltOnOutputError;
// the program sets it at configuration.
void setOutputFailureExitCode(int code);
// Ends the run because an output failed: reports `line`, finishes every other output as at a
// break, and exits with the output failure code.
[[noreturn]] void haltOnOutputError(const std::string& line);
