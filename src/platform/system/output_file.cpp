// output_file.cpp - output files written whole or not at all, and streams written through.
//
// The registry is never destroyed (an exit may come from inside any call); an atexit handler
// abandons whatever a program-end path did not finish, so no temporary survives an exit.
//
// A regular file's folder is held open (O_PATH) from the output's open to its commit, and the
// temporary is made, renamed and removed relative to it: a folder renamed during the run takes
// the temporary with it, and the commit puts the file finally written into that folder, under
// its new name, as a file that was open would follow it. A later restart (a screenshot written
// again) finds the folder by its path again.
//
// Streams collect their writes too, but for the first (so that a device that takes nothing
// fails at open): outputFlushStreams, which a back end calls before it really waits, hands
// them on, so a reader still sees every row before the program waits.
#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "never_destroyed.h"
#include "process.h"
#include "program_start.h"

namespace {

// Outputs collect writes up to this size before each system call.
constexpr std::size_t bufferSize = std::size_t{64} * 1024;

struct Output {
    std::string label, path;  // as the program named them
    std::string target;       // the file finally written, links resolved
    int folder = -1;          // a regular file's folder (O_PATH), from open to commit
    std::string name;         // the target's name in that folder
    std::string temp;         // the temporary's name in folder; "" when there is none
    int tempSlot = -1;        // its entry in tempSlots, -1 for none
    int fd = -1;
    bool stream = false;
    bool open = false;     // accepting writes: neither committed nor abandoned
    bool written = false;  // has had bytes (a regular file: since its temporary was made)
    bool existed = false;  // target existed when opened: its mode and owner are kept
    std::string failure;   // the failure line, once it has failed
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    dev_t device = 0;  // identity of an existing target, to refuse the same file twice
    ino_t inode = 0;
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
};

// A temporary where a fatal signal's handler can reach it without allocating or locking: its
// folder and name, an empty name for a free slot.
struct TempSlot {
    int folder;
    char name[NAME_MAX + 1];
};
constexpr int tempSlotCount = 16;

// Every output of the run, the exit code of a failed one, and the temporaries in a fixed table.
struct OutputRegistry {
    std::vector<Output> outputs;
    int failureExitCode = 1;
    TempSlot tempSlots[tempSlotCount] = {};
};
// Never destroyed: an exit by any path may still abandon what is open.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one registry of the run; a fatal signal's handler reads its temporaries
NeverDestroyed<OutputRegistry> registryHolder;
OutputRegistry& registryRecord() { return registryHolder.value; }
std::vector<Output>& registry() { return registryRecord().outputs; }

int rememberTemporary(int folder, const std::string& temp) {
    if (temp.size() > NAME_MAX) return -1;
    for (int slot = 0; slot < tempSlotCount; ++slot)
        if (registryRecord().tempSlots[slot].name[0] == '\0') {
            registryRecord().tempSlots[slot].folder = folder;
            std::memcpy(registryRecord().tempSlots[slot].name, temp.c_str(), temp.size() + 1);
            return slot;
        }
    return -1;
}

void forgetTemporary(int& slot) {
    if (slot >= 0) registryRecord().tempSlots[slot].name[0] = '\0';
    slot = -1;
}

std::string failureLine(const Output& out, const std::string& reason) {
    return "cannot write " + out.label + " \"" + out.path + "\": " + reason;
}

std::string errorText(int error) { return std::strerror(error); }

void abandonAllAtExit() { outputFinishAll(false); }

void closeQuietly(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The folder part of a path ("." when it has none) and the last part.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lastPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string canonical(const std::string& path, std::string& reason) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    reason = errorText(errno);
    return "";
}

// Sets out.target to the file finally written, following symbolic links; "" or why not.
std::string resolveTarget(Output& out) {
    const std::string& path = out.path;
    if (path.empty()) return "no file name";
    if (path.back() == '/') return errorText(EISDIR);
    struct stat link {};
    std::string reason;
    if (lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) return errorText(errno);
        const std::string folder = folderOf(path);
        struct stat status {};
        if (stat(folder.c_str(), &status) != 0) return errorText(errno);
        if (!S_ISDIR(status.st_mode)) return errorText(ENOTDIR);
        const std::string real = canonical(folder, reason);
        if (real.empty()) return reason;
        out.target = (real == "/" ? "" : real) + "/" + lastPart(path);
        return "";
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? "a symbolic link to a file that does not exist" : errorText(errno);
    // A stream is opened by the name given: /dev/stdout leads to "pipe:[...]", no path at all.
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        out.target = path;
        return "";
    }
    out.target = canonical(path, reason);
    return out.target.empty() ? reason : "";
}

// STDOUT_FILENO or STDERR_FILENO when `path` is another name of that stream (/dev/stdout,
// /dev/fd/1, /proc/self/fd/1, or the file it was redirected to), by device and inode, not by
// spelling: such a name is written through as "-" is, never replaced (a rename would take the
// file away from under the stream and lose what it holds). -1 for any other path. A stream
// closed at start holds /dev/null's place and is no name of anything.
int standardStreamNamed(const std::string& path) {
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) return -1;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (!streamWasClosed(fd) && fstat(fd, &stream) == 0 && stream.st_dev == named.st_dev &&
            stream.st_ino == named.st_ino)
            return fd;
    }
    return -1;
}

bool sameFileAsAnother(const Output& out) {
    const auto& outputs = registry();
    return std::any_of(outputs.begin(), outputs.end(), [&](const Output& other) {
        const bool sameInode = out.existed && other.existed && other.device == out.device && other.inode == out.inode;
        return other.open && (other.target == out.target || sameInode);
    });
}

// Opens a stream target without blocking (a FIFO with no reader, a terminal without carrier)
// and then makes its writes blocking again.
std::string openStream(Output& out) {
    out.stream = true;
    out.fd = open(out.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (out.fd < 0) return errno == ENXIO ? "no process is reading it" : errorText(errno);
    const int flags = fcntl(out.fd, F_GETFL);
    if (flags < 0 || fcntl(out.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errorText(errno);
    return "";
}

mode_t usualMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Holds the target's folder open, found by its path, for the calls relative to it.
std::string openFolder(Output& out) {
    if (out.folder >= 0) return "";
    out.name = lastPart(out.target);
    out.folder = open(folderOf(out.target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return out.folder < 0 ? errorText(errno) : "";
}

// mkostemp's way, in the folder held open: ".festo-" and six random letters, made only if no
// entry has that name. The descriptor, or -1 with errno set.
int openFreshTemporary(int folder, std::string& name) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
#if defined(__EMSCRIPTEN__)
        if (getentropy(random, sizeof random) != 0) return -1;  // the page's C library has no getrandom
#else
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
#endif
        name = ".festo-";
        for (const unsigned char r : random) name += letters[r % (sizeof letters - 1)];
        const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A fresh temporary in the target's folder, with the target's mode (and owner, where the
// system lets us), or the usual mode for a new file.
std::string createTemporary(Output& out) {
    if (std::string reason = openFolder(out); !reason.empty()) return reason;
    std::string temp;
    const int fd = openFreshTemporary(out.folder, temp);
    if (fd < 0) return errorText(errno);
    if (out.existed && (out.owner != geteuid() || out.group != getegid()) && fchown(fd, out.owner, out.group) != 0) {
        // Best effort: only a privileged process may give a file away.
    }
    if (fchmod(fd, out.existed ? out.mode & 07777 : usualMode()) != 0) {
        const int error = errno;
        close(fd);
        unlinkat(out.folder, temp.c_str(), 0);
        return errorText(error);
    }
    out.fd = fd;
    out.temp = temp;
    out.tempSlot = rememberTemporary(out.folder, temp);
    out.used = 0;
    out.written = false;
    return "";
}

// Checks an existing regular target: one link only, and writable by this process. Trying to
// open it is the only reliable test (access() misses read-only mounts and ACLs); a regular
// file opened without O_TRUNC is not changed.
std::string checkRegular(const Output& out, const struct stat& status) {
    if (status.st_nlink > 1)
        return "it has " + std::to_string(status.st_nlink) + " hard links, which replacing it would split";
    const int fd = openat(out.folder, out.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errorText(errno);
    close(fd);
    // In a sticky folder (/tmp) only the file's or the folder's owner may rename over it.
    struct stat folder {};
    const uid_t me = geteuid();
    if (fstat(out.folder, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && me != 0 && status.st_uid != me &&
        folder.st_uid != me)
        return "it belongs to another user in a sticky folder, where only they may replace it";
    return "";
}

std::string prepare(Output& out) {
    const int standard = out.path == "-" ? STDOUT_FILENO : standardStreamNamed(out.path);
    if (standard >= 0) {
        if (streamWasClosed(standard)) return "standard output is closed";
        out.stream = true;
        out.target = standard == STDOUT_FILENO ? "/dev/stdout" : "/dev/stderr";
        out.fd = fcntl(standard, F_DUPFD_CLOEXEC, 0);
        if (out.fd < 0) return errorText(errno);
    } else if (std::string reason = resolveTarget(out); !reason.empty()) {
        return reason;
    }
    struct stat status {};
    const bool exists = out.fd >= 0 ? fstat(out.fd, &status) == 0 : stat(out.target.c_str(), &status) == 0;
    if (exists) {
        if (S_ISDIR(status.st_mode)) return errorText(EISDIR);
        out.existed = true;
        out.mode = status.st_mode;
        out.owner = status.st_uid;
        out.group = status.st_gid;
        out.device = status.st_dev;
        out.inode = status.st_ino;
    }
    if (sameFileAsAnother(out)) return "another output writes the same file";
    out.buffer = std::make_unique<char[]>(bufferSize);
    if (out.stream) return "";
    if (exists && !S_ISREG(status.st_mode)) return openStream(out);
    if (std::string reason = openFolder(out); !reason.empty()) return reason;
    if (exists)
        if (std::string reason = checkRegular(out, status); !reason.empty()) return reason;
    return createTemporary(out);
}

void discard(Output& out) {
    closeQuietly(out.fd);
    if (!out.temp.empty()) unlinkat(out.folder, out.temp.c_str(), 0);
    out.temp.clear();
    forgetTemporary(out.tempSlot);
    closeQuietly(out.folder);
    out.open = false;
    out.used = 0;
}

// What writeAll answers when a break request (a signal) interrupts a write that was waiting.
constexpr const char* interruptedByBreak = "interrupted by a break request";

// How long a stream's reader may take to make room once a break has come, before the stream
// is cut: a reader that reads takes far less, one that has stopped never does.
constexpr int readerGraceAfterBreakMs = 500;

// After a break has come, no further signal may come to end a blocked write: a stream is
// written only when it has room, in pieces a pipe takes whole (PIPE_BUF), and cut when it has
// none.
bool roomAfterBreak(int fd) {
    pollfd ready{fd, POLLOUT, 0};
    return poll(&ready, 1, readerGraceAfterBreakMs) > 0 && (ready.revents & POLLOUT) != 0;
}

// Writes all of it, through short writes and interruptions by signals; a descriptor that
// someone else made non-blocking is waited on. A stream (`stopOnBreak`) whose reader has
// stopped reading would hold the run for ever: a signal that asks for a break ends the wait.
// "" or the reason.
std::string writeAll(int fd, const char* bytes, std::size_t size, bool stopOnBreak = false) {
    while (size > 0) {
        const bool afterBreak = stopOnBreak && breakSignalled();
        if (afterBreak && !roomAfterBreak(fd)) return interruptedByBreak;
        const ssize_t n = write(fd, bytes, afterBreak ? std::min(size, std::size_t{PIPE_BUF}) : size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return errorText(EIO);
        if (errno != EINTR && errno != EAGAIN) return errorText(errno);
        if (errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) return errorText(errno);
        }
        if (stopOnBreak && breakSignalled()) return interruptedByBreak;
    }
    return "";
}

Output* find(int id) {
    auto& outputs = registry();
    if (id < 0 || static_cast<std::size_t>(id) >= outputs.size()) return nullptr;
    Output& out = outputs[static_cast<std::size_t>(id)];
    return out.open ? &out : nullptr;
}

// What a call on an output that is not open answers: its failure line, if it failed.
std::string storedFailure(int id) {
    auto& outputs = registry();
    if (id < 0 || static_cast<std::size_t>(id) >= outputs.size()) return "";
    return outputs[static_cast<std::size_t>(id)].failure;
}

// Abandons the output and returns its failure line, which it keeps.
std::string fail(Output& out, const std::string& reason) {
    discard(out);
    out.failure = failureLine(out, reason);
    return out.failure;
}

std::string flushBuffer(Output& out) {
    std::string reason = writeAll(out.fd, out.buffer.get(), out.used, out.stream);
    out.used = 0;
    return reason;
}

// The end of a write: "" or the failure line. A break cuts a stream where it is, as it cuts
// the run: closed, not a failure.
std::string settle(Output& out, const std::string& reason) {
    if (reason.empty()) return "";
    if (reason == interruptedByBreak) {
        discard(out);
        return "";
    }
    return fail(out, reason);
}

std::string commitRegular(Output& out) {
    if (std::string reason = flushBuffer(out); !reason.empty()) return reason;
    if (fsync(out.fd) != 0) return errorText(errno);
    const int fd = out.fd;
    out.fd = -1;
    if (close(fd) != 0) return errorText(errno);
    // Whatever took the target's place since it was checked (a FIFO, a folder) is not replaced.
    struct stat now {};
    const char* name = out.name.c_str();
    if (fstatat(out.folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode))
        return "it is no longer a regular file";
    if (renameat(out.folder, out.temp.c_str(), out.folder, name) != 0) return errorText(errno);
    out.temp.clear();
    forgetTemporary(out.tempSlot);
    out.existed = true;  // a later restart keeps the mode given now
    if (fstatat(out.folder, name, &now, 0) == 0) {
        out.mode = now.st_mode;
        out.owner = now.st_uid;
        out.group = now.st_gid;
    }
    closeQuietly(out.folder);
    return "";
}

}  // namespace

int outputOpen(const std::string& label, const std::string& path, std::string& line) {
    static const bool registered = std::atexit(abandonAllAtExit) == 0;
    (void)registered;
    auto& outputs = registry();
    Output out;
    out.label = label;
    out.path = path;
    if (std::string reason = prepare(out); !reason.empty()) {
        line = failureLine(out, reason);
        discard(out);
        return -1;
    }
    out.open = true;
    outputs.push_back(std::move(out));
    return static_cast<int>(outputs.size() - 1);
}

std::string outputWrite(int id, const void* bytes, std::size_t size) {
    Output* out = find(id);
    if (!out) return storedFailure(id);
    const char* data = static_cast<const char*>(bytes);
    // The first bytes go out at once, so that a full disk or a device that takes nothing shows
    // at the first write (the trace's header, written at open) rather than somewhere in the run.
    if (!out->written && (size > 0 || !out->stream)) {
        out->written = true;
        return settle(*out, writeAll(out->fd, data, size, out->stream));
    }
    if (size > bufferSize - out->used)  // used <= bufferSize: no wrap-around
        if (std::string line = settle(*out, flushBuffer(*out)); !line.empty() || !out->open) return line;
    if (size >= bufferSize) return settle(*out, writeAll(out->fd, data, size, out->stream));
    std::memcpy(out->buffer.get() + out->used, data, size);
    out->used += size;
    return {};  // not "": its length would be measured at every row of the trace
}

std::string outputCommit(int id) {
    Output* out = find(id);
    if (!out) return storedFailure(id);
    if (out->stream) {
        if (std::string line = settle(*out, flushBuffer(*out)); !line.empty() || !out->open) return line;
        const int fd = out->fd;
        out->fd = -1;
        out->open = false;
        if (close(fd) == 0 || errno == EINTR) return "";
        out->failure = failureLine(*out, errorText(errno));
        return out->failure;
    }
    const std::string reason = commitRegular(*out);
    if (!reason.empty()) return fail(*out, reason);
    out->open = false;
    return "";
}

std::string outputWriteAll(int fd, const void* bytes, std::size_t size) {
    return writeAll(fd, static_cast<const char*>(bytes), size);
}

void outputAbandon(int id) {
    if (Output* out = find(id)) discard(*out);
}

bool outputIsOpen(int id) { return find(id) != nullptr; }

std::string outputRestart(int id) {
    auto& outputs = registry();
    if (id < 0 || static_cast<std::size_t>(id) >= outputs.size()) return "";
    Output& out = outputs[static_cast<std::size_t>(id)];
    if (!out.failure.empty()) return out.failure;
    if (out.stream) return out.open && !out.written ? "" : failureLine(out, "a stream is written only once");
    if (!out.open) {
        struct stat now {};
        if (stat(out.target.c_str(), &now) == 0) {  // as the file is now, not as it was
            out.mode = now.st_mode;
            out.owner = now.st_uid;
            out.group = now.st_gid;
        }
        if (std::string reason = createTemporary(out); !reason.empty()) return fail(out, reason);
        out.open = true;
        return "";
    }
    out.used = 0;
    out.written = false;
    if (ftruncate(out.fd, 0) != 0 || lseek(out.fd, 0, SEEK_SET) != 0) return fail(out, errorText(errno));
    return "";
}

std::vector<std::string> outputFinishAll(bool commit) {
    std::vector<std::string> lines;
    auto& outputs = registry();
    for (std::size_t id = 0; id < outputs.size(); ++id) {
        if (!outputs[id].open) continue;
        // An output its owner never wrote (a screenshot of a screen that never opened) is
        // not made: the earlier file stays.
        if (!commit || (!outputs[id].stream && !outputs[id].written)) {
            discard(outputs[id]);
            continue;
        }
        if (std::string line = outputCommit(static_cast<int>(id)); !line.empty()) lines.push_back(line);
    }
    return lines;
}

void setOutputFailureExitCode(int code) { registryRecord().failureExitCode = code; }

void outputRemoveTemporariesNow() {
    for (const TempSlot& slot : registryRecord().tempSlots)
        if (slot.name[0] != '\0') unlinkat(slot.folder, slot.name, 0);
}

void outputFlushStreams() {
    for (Output& out : registry())
        if (out.open && out.stream && out.used > 0) settle(out, flushBuffer(out));
}

int outputFailureExitCode() { return registryRecord().failureExitCode; }
