// trace.cpp - the trace file: one flushed CSV row per step.
#include "trace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "pixel_access.h"
#include "runtime.h"

namespace {
std::FILE* traceFile = nullptr;
std::string tracePath;
int tracePanel = 0;
long pacesAtPanelStart = 0;

// A full disk is said once; the run goes on without the trace.
void stopOnWriteError() {
    if (!std::ferror(traceFile)) return;
    std::fprintf(stderr, "festo: trace %s: %s; tracing stopped\n", tracePath.c_str(),
                 std::strerror(errno));
    std::fclose(traceFile);
    traceFile = nullptr;
}
}  // namespace

std::string traceOpen(const std::string& path) {
    traceClose();
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return "cannot create " + path + ": " + std::strerror(errno);
    if (std::fputs("panel,step,x,y,top,bottom,depth,time_ms\n", file) < 0 || std::fflush(file) != 0) {
        std::string reason = "cannot write " + path + ": " + std::strerror(errno);
        std::fclose(file);
        if (!existed) std::remove(path.c_str());
        return reason;
    }
    traceFile = file;
    tracePath = path;
    tracePanel = 0;
    pacesAtPanelStart = pixelCounts.paces;
    return "";
}

void traceBeginPanel(int panel) {
    tracePanel = panel;
    pacesAtPanelStart = pixelCounts.paces;
}

void traceClose() {
    if (traceFile == nullptr) return;
    std::fclose(traceFile);
    traceFile = nullptr;
}

void tracePixel(std::int16_t x, std::int16_t y, long depth) {
    if (traceFile == nullptr) return;
    std::fprintf(traceFile, "%d,%ld,%d,%d,,,%ld,%" PRIu64 "\n", tracePanel,
                 pixelCounts.paces - pacesAtPanelStart, x, y, depth, clockMs());
    std::fflush(traceFile);
    stopOnWriteError();
}

void traceSpan(std::int16_t x, std::int16_t y, std::int16_t top, std::int16_t bottom, long depth) {
    if (traceFile == nullptr) return;
    std::fprintf(traceFile, "%d,%ld,%d,%d,%d,%d,%ld,%" PRIu64 "\n", tracePanel,
                 pixelCounts.paces - pacesAtPanelStart, x, y, top, bottom, depth, clockMs());
    std::fflush(traceFile);
    stopOnWriteError();
}
