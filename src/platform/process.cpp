// process.cpp - standard streams, signals and failed allocations, set up once at start.
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "runtime.h"

namespace {

volatile std::sig_atomic_t signalled = 0;
bool closedAtStart[3] = {false, false, false};
const char* place = "startProgram";

void onBreakSignal(int) { signalled = 1; }

// No SA_RESTART: a blocking wait wakes up and looks at the flag; writes retry on EINTR.
void catchSignal(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(number, &action, nullptr);
}

// A closed descriptor 0, 1 or 2 would be handed to the next file opened, and messages meant
// for the terminal would land in it: /dev/null holds the place instead.
void reopenClosedStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closedAtStart[fd] = true;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void onNoMemory() { runtimeError(exitOutOfMemory, place); }

}  // namespace

void startProgram() {
    reopenClosedStreams();
    catchSignal(SIGINT, onBreakSignal);
    catchSignal(SIGTERM, onBreakSignal);
    // nohup's choice stands: a hang-up it ignores is not a break.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) catchSignal(SIGHUP, onBreakSignal);
    catchSignal(SIGPIPE, SIG_IGN);
    catchSignal(SIGXFSZ, SIG_IGN);
    std::set_new_handler(onNoMemory);
}

bool streamWasClosed(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[fd]; }

void setRuntimePlace(const char* newPlace) { place = newPlace; }

const char* runtimePlace() { return place; }

bool breakSignalled() { return signalled != 0; }
