// module_loader.cpp - the program's modules (modules.h): shared objects found beside the
// program and loaded with dlopen only when a run needs them.
//
// A module binds to nothing of the program (which exports nothing): what it may call there is
// a table handed to its one entry, with an interface number, so that a module from another
// build of festo refuses the table rather than running against the wrong code.
#include "modules.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The executable's folder, "" when /proc cannot say.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// Beside the executable (the build tree), else in ../lib/festo (an installation); when it is in
// neither, the first place, which the error then names.
std::string modulePath(const char* name) {
    const std::string folder = programFolder();
    std::string beside = folder + "/" + name, installed = folder + "/../lib/festo/" + name;
    if (!exists(beside) && exists(installed)) return installed;
    return beside;
}

// The dynamic loader says "Cannot allocate memory" (or that it could not map a segment: the
// address space is full) when the module is there but memory is not.
bool saysNoMemory(const std::string& error) {
    return error.find(std::strerror(ENOMEM)) != std::string::npos || error.find("out of memory") != std::string::npos ||
           error.find("failed to map segment") != std::string::npos;
}

}  // namespace

void* moduleLoad(const char* name, ModuleFailure& failure, std::string& error) {
    failure = ModuleFailure::none;
    error.clear();
    const std::string path = modulePath(name);
    // RTLD_NOW: a symbol the program lacks is said here, not as a crash in the middle of a run.
    // Never closed: the module's code is used until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        error = reason ? reason : path + ": cannot be loaded";
        failure = !exists(path)         ? ModuleFailure::missing
                  : saysNoMemory(error) ? ModuleFailure::noMemory
                                        : ModuleFailure::broken;
    }
    return module;
}

void* moduleEntry(const char* name, const char* entry, ModuleFailure& failure, std::string& error) {
    void* module = moduleLoad(name, failure, error);
    if (!module) return nullptr;
    void* address = dlsym(module, entry);
    if (!address) {
        error = modulePath(name) + ": no " + entry + " in it";
        failure = ModuleFailure::broken;
    }
    return address;
}
