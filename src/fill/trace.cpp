// trace.cpp - the trace file: one flushed CSV row per step.
#include "trace.h"

#include <sys/stat.h>

#include <cerrno>
#include <array>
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
std::array<long, 5> pacesAtStartOfPanel{};  // by panel: the step base of each panel begun

// A full disk is said once; the run goes on without the trace.
void stopOnWriteError() {
    if (!std::ferror(traceFile)) return;
    std::fprintf(stderr, "festo: trace %s: %s; tracing stopped\n", tracePath.c_str(),
                 std::strerror(errno));
    std::fclose(traceFile);
    traceFile = nullptr;
}

// The time_ms field: whole milliseconds (clockMs) while the speed has stayed at 1, as the
// trace always had; once the waits are scaled, the clock's microseconds as a decimal with up
// to three places and no trailing zeros.
struct TimeText {
    char text[32];
};
TimeText timeText() {
    TimeText t{};
    if (!paceClockFractional()) {
        std::snprintf(t.text, sizeof t.text, "%" PRIu64, clockMs());
        return t;
    }
    const std::uint64_t us = clockUs();
    int length = std::snprintf(t.text, sizeof t.text, "%" PRIu64 ".%03u", us / 1000, static_cast<unsigned>(us % 1000));
    while (t.text[length - 1] == '0') t.text[--length] = '\0';
    if (t.text[length - 1] == '.') t.text[length - 1] = '\0';
    return t;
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
    pacesAtStartOfPanel.at(static_cast<std::size_t>(panel)) = pacesAtPanelStart;
}

void traceResumePanel(int panel) {
    tracePanel = panel;
    pacesAtPanelStart = pacesAtStartOfPanel.at(static_cast<std::size_t>(panel));
}

void traceClose() {
    if (traceFile == nullptr) return;
    std::fclose(traceFile);
    traceFile = nullptr;
}

void tracePixel(std::int16_t x, std::int16_t y, long depth) {
    if (traceFile == nullptr) return;
    std::fprintf(traceFile, "%d,%ld,%d,%d,,,%ld,%s\n", tracePanel, pixelCounts.paces - pacesAtPanelStart, x,
                 y, depth, timeText().text);
    std::fflush(traceFile);
    stopOnWriteError();
}

void traceSpan(std::int16_t x, std::int16_t y, std::int16_t top, std::int16_t bottom, long depth) {
    if (traceFile == nullptr) return;
    std::fprintf(traceFile, "%d,%ld,%d,%d,%d,%d,%ld,%s\n", tracePanel, pixelCounts.paces - pacesAtPanelStart,
                 x, y, top, bottom, depth, timeText().text);
    std::fflush(traceFile);
    stopOnWriteError();
}
