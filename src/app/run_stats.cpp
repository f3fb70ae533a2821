// run_stats.cpp - the fills' numbers gathered from their progress records, and written out.
#include "run_stats.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fills.h"
#include "progress.h"
#include "run_plot.h"
#include "runtime.h"

namespace {
struct StatsState {
    StatsRequest request;
    bool reported = false;
};
StatsState statsState;

std::string failedLine(const std::string& path, const std::string& why) {
    return "cannot write stats \"" + path + "\": " + why;
}

// The temporary beside the file, created with the permissions a new file would get.
int createTemporary(const std::string& path, std::string& temp) {
    temp = path + ".festo-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fd;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return fd;
}

std::string directoryRefused(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    return "";
}

// The end hook, for the stats and the plot (run_plot.h): only a run that has begun its fills
// has numbers to report.
void reportAtAbnormalEnd() {
    bool begun = false;
    for (const FillEntry& entry : fillTable) begun = begun || progressOfPanel(entry.panel).started;
    if (!begun) return;
    if (const std::string error = statsReport(); !error.empty()) reportLine(error);
    if (const std::string error = plotReport(false); !error.empty()) reportLine(error);
}
}  // namespace

std::string statsConfigure(const StatsRequest& request) {
    statsState = StatsState{request, false};
    setEndReport(reportAtAbnormalEnd);
    if (!request.wanted) return "";
    const std::string& path = request.csvPath;
    if (!path.empty()) {
        if (const std::string why = directoryRefused(path); !why.empty()) return failedLine(path, why);
        std::string temp;
        const int fd = createTemporary(path, temp);
        if (fd < 0) return failedLine(path, std::strerror(errno));
        ::close(fd);
        ::unlink(temp.c_str());
    }
    return "";
}

std::vector<PanelStats> statsOfRun() {
    std::vector<PanelStats> stats;
    for (const FillEntry& entry : fillTable) {
        const FillProgress& p = progressOfPanel(entry.panel);
        stats.push_back(PanelStats{entry.panel, entry.name, p.status.steps, p.plots + p.bandPixels, p.spans,
                                   p.status.reads, p.plots, p.status.peakWaiting,
                                   static_cast<double>(progressPacedUs(entry.panel)) / 1000.0});
    }
    return stats;
}

std::string statsReport() {
    if (!statsState.request.wanted || statsState.reported) return "";
    statsState.reported = true;
    const std::vector<PanelStats> stats = statsOfRun();
    if (statsState.request.csvPath.empty()) {
        std::fputs(formatStatsTable(stats).c_str(), stdout);
        std::fflush(stdout);
        return "";
    }
    return statsWriteFile(statsState.request.csvPath, formatStatsCsv(stats));
}

std::string statsWriteFile(const std::string& path, const std::string& text) {
    if (const std::string why = directoryRefused(path); !why.empty()) return failedLine(path, why);
    std::string temp;
    const int fd = createTemporary(path, temp);
    if (fd < 0) return failedLine(path, std::strerror(errno));
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return failedLine(path, std::strerror(error));
    }
    std::string why;
    if (std::fputs(text.c_str(), file) < 0 || std::fflush(file) != 0) why = std::strerror(errno);
    if (std::fclose(file) != 0 && why.empty()) why = std::strerror(errno);
    if (why.empty() && std::rename(temp.c_str(), path.c_str()) != 0) why = std::strerror(errno);
    if (!why.empty()) {
        ::unlink(temp.c_str());
        return failedLine(path, why);
    }
    return "";
}
