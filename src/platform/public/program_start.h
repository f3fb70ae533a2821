// program_start.h - the process set up before anything else.
//
// Who calls it: the program's entry, first thing (startProgram), and whatever names the place
// of a failed allocation (setRuntimePlace).
#pragma once

// Sets the process up before anything else: closed standard streams are reopened on
// /dev/null (so no file the program opens takes their place), SIGINT, SIGTERM and SIGHUP
// become break requests, SIGPIPE and SIGXFSZ are ignored (the failed write reports them), and
// memory that cannot be had ends the run with "Runtime error 203 at <place>" (see
// setRuntimePlace) instead of an exception.
void startProgram();
// Whether standard output (1) or standard error (2) was closed when startProgram ran.
bool streamWasClosed(int fd);
// The place a failed allocation names in its runtime error line: what the program is doing
// (e.g. "parseOptions"). The place must outlive the run (a string literal).
void setRuntimePlace(const char* place);
