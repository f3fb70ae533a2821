// output_file.h - the registry of the run's output files (internal to src/platform/system).
//
// Who calls it: the public calls of outputs.h (outputOpen, outputWrite, ...) are served here;
// png_writer.cpp writes the screenshot through it; program_end.cpp finishes every output at the
// program's ends (outputFinishAll), and an exit by any other path (exit(1) when graphics
// cannot be opened, Xlib's own exit) abandons whatever is still open.
//
// One rule for every output:
//   - A regular file (named directly or through symbolic links, which stay links) is written
//     to a temporary ".festo-XXXXXX" in the folder of the file finally written, then renamed
//     over it when complete. The replaced file keeps its permission bits and, where the
//     system allows, its owner. A file with more than one hard link is refused: the rename
//     would split the links, and writing it in place could leave it half written. A dangling
//     link is refused too, rather than creating a file somewhere else.
//   - Anything else that can be opened for writing (a FIFO, a terminal, a device, "-" for
//     standard output, and any other name of standard output or error) is a stream: written
//     through (collected up to the next outputFlushStreams or a full buffer), closed at the
//     end, never replaced, unlinked or renamed over. A FIFO with no reader is refused, not
//     waited for.
//   - Everything checkable is checked at outputOpen: the folder, the permission to write the
//     target, the temporary's creation, and that no other output names the same file.
//   - A write or commit that fails abandons that output: its temporary is removed and the
//     earlier file stays as it was.
#pragma once

#include <string>
#include <vector>

#include "outputs.h"

// Whether the output is open: neither committed nor abandoned.
bool outputIsOpen(int id);

// Commits every open output, or abandons them all when `commit` is false; returns the
// failure lines, one per output that could not be committed. A regular file that nothing was
// written to since it was opened (or restarted) is abandoned, not committed empty.
std::vector<std::string> outputFinishAll(bool commit);

// Hands what the open streams have collected to their readers. A back end calls it before
// it really waits (a paced wait, a wait for a key), so that whoever follows a stream sees
// every row written before the wait; a virtual wait needs none. A write that fails abandons
// that stream, and its owner's next call on it answers the failure line.
void outputFlushStreams();

// Removes every temporary at once, and nothing else: async-signal-safe, for the handler of a
// signal that ends the process without the program's own end (SIGQUIT, SIGSEGV, ...).
void outputRemoveTemporariesNow();

// The exit code for an end at which an output could not be finished (see
// setOutputFailureExitCode); 1 until the program sets one.
int outputFailureExitCode();
