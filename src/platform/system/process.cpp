// process.cpp - standard streams, signals and failed allocations, set up once at start.
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "output_file.h"
#include "program_end.h"
#include "program_start.h"

namespace {

// The process-wide state, constant-initialised (before any static constructor runs).
struct ProcessState {
    volatile std::sig_atomic_t signalled = 0;                      // a break signal came: written by its handler
    std::atomic<std::atomic<std::uint64_t>*> quietUntil{nullptr};  // expireQuietWaitsAtBreak
    bool closedAtStart[3] = {false, false, false};
    const char* place = "startProgram";               // setRuntimePlace
    bool started = false;                             // startProgram has run: the program's own state exists
    bool ending = false;                              // endUnderWay: a break no longer halts
    alignas(16) char alternateStack[64 * 1024] = {};  // where the crash signals' handler runs (catchFatalSignals)
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): signals and the new-handler reach it, no caller can pass it
ProcessState process;

// Lock-free atomics, so that the handler may store them.
#if !defined(__EMSCRIPTEN__)  // the browser page has no signals
static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<std::atomic<std::uint64_t>*>::is_always_lock_free);
#endif

void onBreakSignal(int) {
    process.signalled = 1;
    expireQuietWaits();
}

// Signals whose default is to end the process at once: the temporaries go first, then the
// signal does what it would have done (SA_RESETHAND restored the default; SA_NODEFER lets the
// raise through). SIGKILL and SIGSTOP cannot be caught. Under a sanitizer, the crash signals
// are its own.
void onFatalSignal(int number) {
    outputRemoveTemporariesNow();
    raise(number);
}

constexpr int fatalSignals[] = {
    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSYS, SIGTRAP, SIGABRT,
#if !defined(FESTO_SANITIZE) && !defined(__SANITIZE_ADDRESS__)
    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
#endif
};

// An overflowed stack cannot run a handler: the crash signals get a stack of their own.
void catchFatalSignals() {
    stack_t stack{};
    stack.ss_sp = process.alternateStack;
    stack.ss_size = sizeof process.alternateStack;
#if !defined(__EMSCRIPTEN__)  // the browser page has neither signals nor their stack
    sigaltstack(&stack, nullptr);
#endif
    for (const int number : fatalSignals) {
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
        sigaction(number, &action, nullptr);
    }
}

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
        process.closedAtStart[fd] = true;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// Before startProgram, other static objects may not exist yet; nothing is open to finish.
void onNoMemory() {
    if (process.started) runtimeError(exitOutOfMemory, process.place);
    std::fputs("Runtime error 203 at startProgram\n", stderr);
    std::_Exit(exitOutOfMemory);
}

// Set before any other static object is made (the command-line library builds some of its
// own): memory that runs out even then is a runtime error, not an exception that cannot be
// thrown for want of memory.
struct EarlyNewHandler {
    EarlyNewHandler() { std::set_new_handler(onNoMemory); }
};
__attribute__((init_priority(101))) const EarlyNewHandler earlyNewHandler;

}  // namespace

void startProgram() {
    process.started = true;
    reopenClosedStreams();
    catchSignal(SIGINT, onBreakSignal);
    catchSignal(SIGTERM, onBreakSignal);
    // nohup's choice stands: a hang-up it ignores is not a break.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) catchSignal(SIGHUP, onBreakSignal);
    catchSignal(SIGPIPE, SIG_IGN);
    catchSignal(SIGXFSZ, SIG_IGN);
    catchFatalSignals();
    std::set_new_handler(onNoMemory);
}

bool streamWasClosed(int fd) { return fd >= 0 && fd <= 2 && process.closedAtStart[fd]; }

void setRuntimePlace(const char* newPlace) { process.place = newPlace; }

const char* runtimePlace() { return process.place; }

bool breakSignalled() { return process.signalled != 0; }

void expireQuietWaitsAtBreak(std::atomic<std::uint64_t>* quietUntil) {
    process.quietUntil.store(quietUntil, std::memory_order_relaxed);
}

void expireQuietWaits() {
    if (std::atomic<std::uint64_t>* quietUntil = process.quietUntil.load(std::memory_order_relaxed))
        quietUntil->store(0, std::memory_order_relaxed);
}

void adviseHugePages(void* start, std::size_t bytes) {
    constexpr std::size_t huge = std::size_t{2} << 20;
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(start) % huge;
    const std::size_t skip = misaligned == 0 ? 0 : huge - misaligned;
    if (bytes <= skip) return;
    const std::size_t whole = (bytes - skip) / huge * huge;
    if (whole > 0) madvise(static_cast<char*>(start) + skip, whole, MADV_HUGEPAGE);
}

void haltAtBreakSignal() {
    if (breakSignalled() && !process.ending) haltProgram(exitBreak);
}

void endUnderWay() { process.ending = true; }

void zeroFill(std::vector<std::uint8_t>& bytes, std::size_t n) {
    constexpr std::size_t chunk = std::size_t{4} << 20;
    bytes.clear();
    bytes.reserve(n);
    adviseHugePages(bytes.data(), n);
    bytes.resize(std::min(n, chunk));
    while (bytes.size() < n) {
        haltAtBreakSignal();
        bytes.resize(std::min(n, bytes.size() + chunk));
    }
}
