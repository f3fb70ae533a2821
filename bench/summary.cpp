// summary.cpp - collecting the results and printing the table of speed, memory and growth.
#include "summary.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {
// Results are kept in nanoseconds whatever unit a benchmark reports in, so ReportRuns multiplies
// the reported time by this factor: 2.5 reported in microseconds is stored as 2500.
double nanosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return 1;
        case benchmark::kMicrosecond: return 1e3;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kSecond: return 1e9;
    }
    // Reached only by a value outside the four enumerators; the time then passes through unscaled.
    return 1;
}

// printf into the reporter's stream.
void say(std::ostream& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The format attribute on the declaration makes the compiler check the arguments against the
// format string, so a std::string has to be passed as c_str(). Text is built in a fixed buffer:
// anything beyond 511 characters is cut, which limits how long one heading or table row may grow.
void say(std::ostream& out, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out << text;
}

// The slope of log y over log x by least squares: the exponent a in y ~ x^a.
double growthExponent(const std::vector<std::pair<double, double>>& points) {
    // One point has no slope. Both coordinates must be above zero for the logarithms, and the x
    // values must not all be equal, or the denominator below becomes zero.
    if (points.size() < 2) return NAN;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : points) {
        const double lx = std::log(x), ly = std::log(y);
        sx += lx, sy += ly, sxx += lx * lx, sxy += lx * ly;
    }
    const double n = static_cast<double>(points.size());
    // The closed form of the least-squares slope. For the points (100, 10) and (10000, 100), log x
    // rises by two decades while log y rises by one, so the result is 0.5; if y went from 200 to
    // 20000 instead, it would be 1.
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// One fill (or the peer on one panel) at one size, as the summary needs it.
struct Row {
    // While this is false the numbers below are only their zero defaults, so callers test it
    // before they print or divide.
    bool present = false;
    double painted = 0, nsPerPixel = 0, readsPerPixel = 0, peakBytes = 0, nsPerRun = 0, faultsPerKpx = 0;
};

using Results = std::map<std::string, SummaryReporter::Result>;

// Looks a benchmark up by its registered name. One that did not run and one that failed look the
// same to the caller: a row that is not present.
Row rowOf(const Results& results, const std::string& name) {
    Row row;
    const auto it = results.find(name);
    if (it == results.end() || !it->second.error.empty()) return row;
    const auto& c = it->second.counters;
    // A counter that the benchmark did not set becomes NAN rather than 0, so it carries through
    // divisions and shows as nan in the table instead of passing for a measured zero. Testing with
    // count first also keeps at from throwing.
    const auto counter = [&](const char* key) { return c.count(key) ? c.at(key) : NAN; };
    row.present = true;
    row.painted = counter("painted");
    row.nsPerRun = it->second.nsPerRun;
    // Time per pixel is derived here from the whole run: 50000 ns for 20000 painted pixels gives
    // 2.5.
    row.nsPerPixel = row.nsPerRun / row.painted;
    row.readsPerPixel = counter("reads/px");
    row.peakBytes = counter("peak_bytes");
    row.faultsPerKpx = counter("faults/kpx");
    return row;
}

// Time of a over time of b, or "-" when either is missing.
std::string ratio(const Row& a, const Row& b) {
    if (!a.present || !b.present) return "-";
    char text[32];
    // This divides the times of whole runs, not times per pixel. For the span fill, which may
    // leave strips unpainted, the two sides can therefore stand for different numbers of pixels.
    std::snprintf(text, sizeof text, "%.1f", a.nsPerRun / b.nsPerRun);
    return text;
}

// The counters of the side-by-side run of that panel's fill at that size, or null when it did
// not run or failed.
const std::map<std::string, double>* sideBySide(const Results& results, int panel, ScreenSize size) {
    const auto it = results.find(sideBySideBenchName(panel, size));
    // The counter is tested as well because benchmarkSideBySide returns without setting its ratios
    // when no run was timed. A non-null result thus guarantees ours/textbook, but not the peer's
    // counters. The pointer leads into results and is valid only as long as that entry is.
    if (it == results.end() || !it->second.error.empty() || !it->second.counters.count("ours/textbook")) return nullptr;
    return &it->second.counters;
}

// The side-by-side ratio of the fill of that panel at that size, or "-".
std::string sideBySideRatio(const Results& results, int panel, ScreenSize size, const char* key) {
    const auto* c = sideBySide(results, panel, size);
    // A key can be absent from a successful run: ours/peer is set only when the peer took part.
    if (!c || !c->count(key)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", c->at(key));
    return text;
}

// Prints one line per size and fill, leaving out fills without a usable result. The columns draw
// on different runs: speed, reads and memory come from the fill's own benchmark, ours/textbook and
// ours/peer from the side-by-side run, and ours/+mask from two separately timed benchmarks, so
// that last ratio is more exposed to drift of the machine between them.
void printOurs(std::ostream& out, const Results& results, const std::vector<ScreenSize>& sizes) {
    say(out,
        "\nOur fills, unpaced (peak = heap + deep stack; ours/textbook and ours/peer = per painted pixel, side by "
        "side on the same panel, as below; ours/+mask = time of ours / time of the peer handed a mask)\n");
    say(out, "%-10s %-14s %9s %8s %8s %12s %8s %10s %13s %10s %10s\n", "size", "fill", "painted", "ns/px", "reads/px",
        "peak bytes", "bytes/px", "faults/kpx", "ours/textbook", "ours/peer", "ours/+mask");
    for (const ScreenSize& size : sizes)
        for (const FillEntry& f : fillTable) {
            const int panel = f.panel;
            const Row ours = rowOf(results, fillBenchName(panel, size));
            if (!ours.present) continue;
            say(out, "%-10s %-14s %9.0f %8.2f %8.2f %12.0f %8.2f %10.2f %13s %10s %10s\n", size.name().c_str(), f.name,
                ours.painted, ours.nsPerPixel, ours.readsPerPixel, ours.peakBytes, ours.peakBytes / ours.painted,
                ours.faultsPerKpx, sideBySideRatio(results, panel, size, "ours/textbook").c_str(),
                sideBySideRatio(results, panel, size, "ours/peer").c_str(),
                ratio(ours, rowOf(results, peerMaskBenchName(panel, size))).c_str());
        }
}

// The ratios aimed at, ours/textbook side by side, at the three sizes that they name.
double targetRatio(const FillEntry& f, ScreenSize size) {
    const bool named = size == ScreenSize{640, 480} || size == ScreenSize{1920, 1080} || size == ScreenSize{7680, 4320};
    // NAN stands for no target at this size; printSideBySide then shows a dash and leaves the
    // verdict empty.
    if (!named) return NAN;
    // The span fill is held to a tighter ratio than the other fills.
    return f.fill == fillSpans ? 1.3 : 2.0;
}

// "1.85" alone, or "1.85 (1.80-1.97)": the median of the repetitions' values, and their
// smallest and largest when there were several.
std::string withRange(const SummaryReporter::Result& r, const char* key, const char* format) {
    char text[64];
    // The key must exist, since at throws otherwise; printSideBySide checks for the peer's
    // counters before it asks for them.
    std::snprintf(text, sizeof text, format, r.counters.at(key));
    std::string shown = text;
    const auto samples = r.samples.find(key);
    // Samples come from single repetitions only, so a benchmark run once has one sample and gets
    // no brackets.
    if (samples == r.samples.end() || samples->second.size() < 2) return shown;
    // minmax_element returns iterators, hence the dereferences below. Samples of 1.97, 1.80 and
    // 1.85 give 1.80 and 1.97 as the range, around the median already in shown.
    const auto [low, high] = std::minmax_element(samples->second.begin(), samples->second.end());
    std::string range = " (";
    std::snprintf(text, sizeof text, format, *low);
    range += text;
    range += "-";
    std::snprintf(text, sizeof text, format, *high);
    return shown + range + text + ")";
}

void printSideBySide(std::ostream& out, const Results& results, const std::vector<ScreenSize>& sizes) {
    say(out,
        "\nSide by side: our fill, its textbook fill (the same pixels in the same order, no hooks) and the peer in "
        "alternation on the same panel; medians of single runs per painted pixel (with repetitions: the median of "
        "the repetitions' medians, their smallest-largest in brackets). The target is ours/textbook.\n");
    say(out, "%-10s %-14s %7s %20s %20s %20s %20s %7s %8s %20s\n", "size", "fill", "runs", "ours ns/px",
        "textbook ns/px", "peer ns/px", "ours/textbook", "target", "", "ours/peer");
    for (const ScreenSize& size : sizes)
        for (const FillEntry& f : fillTable) {
            const auto it = results.find(sideBySideBenchName(f.panel, size));
            // This check must come before the iterator is dereferenced: it looks up the same name,
            // so a non-null answer also means that it does not point to the end.
            if (!sideBySide(results, f.panel, size)) continue;
            const SummaryReporter::Result& r = it->second;
            const auto& c = r.counters;
            const double ratio = c.at("ours/textbook"), target = targetRatio(f, size);
            // The verdict uses the unrounded ratio, while the table shows two decimals. Against a
            // target of 1.3, a ratio of 1.304 is printed as 1.30 and still counts as not met.
            const char* verdict = std::isnan(target) ? "" : ratio <= target ? "met" : "not met";
            char targetText[16] = "-";
            if (!std::isnan(target)) std::snprintf(targetText, sizeof targetText, "<= %.1f", target);
            // One test covers both peer columns, because benchmarkSideBySide sets peer_ns/px and
            // ours/peer together.
            const bool peer = c.count("ours/peer") != 0;
            say(out, "%-10s %-14s %7.0f %20s %20s %20s %20s %7s %8s %20s\n", size.name().c_str(), f.name, c.at("runs"),
                withRange(r, "ours_ns/px", "%.2f").c_str(), withRange(r, "textbook_ns/px", "%.2f").c_str(),
                peer ? withRange(r, "peer_ns/px", "%.2f").c_str() : "-", withRange(r, "ours/textbook", "%.2f").c_str(),
                targetText, verdict, peer ? withRange(r, "ours/peer", "%.2f").c_str() : "-");
        }
}

void printPeer(std::ostream& out, const Results& results, const std::vector<ScreenSize>& sizes) {
    say(out,
        "\nPeer: cv::floodFill, 4-connected, on the same regions (+mask: handed a cleared mask to reuse; "
        "its peak counts the mask)\n");
    say(out, "%-10s %-6s %9s %8s %12s %8s %10s | %8s %12s %8s %10s\n", "size", "panel", "region", "ns/px", "peak bytes",
        "bytes/px", "faults/kpx", "ns/px", "peak bytes", "bytes/px", "faults/kpx");
    for (const ScreenSize& size : sizes)
        for (int panel = 1; panel <= 4; ++panel) {
            const Row plain = rowOf(results, peerBenchName(panel, size));
            const Row masked = rowOf(results, peerMaskBenchName(panel, size));
            // Both variants share one line, so a failure of either drops the line for that panel
            // and size.
            if (!plain.present || !masked.present) continue;
            say(out, "%-10s %-6d %9.0f %8.2f %12.0f %8.2f %10.2f | %8.2f %12.0f %8.2f %10.2f\n", size.name().c_str(),
                panel, plain.painted, plain.nsPerPixel, plain.peakBytes, plain.peakBytes / plain.painted,
                plain.faultsPerKpx, masked.nsPerPixel, masked.peakBytes, masked.peakBytes / masked.painted,
                masked.faultsPerKpx);
        }
}

// ns/px and bytes/px at the smallest and the largest size, and the exponents of time and peak
// memory over the painted pixels across all sizes: 1 is linear, 0.5 grows like a side.
void printGrowthLine(std::ostream& out, const char* label, const std::vector<Row>& rows) {
    // Absent sizes are dropped first, so the line compares the smallest and largest sizes that
    // have results, which need not be the ends of the list.
    std::vector<Row> present;
    for (const Row& r : rows)
        if (r.present) present.push_back(r);
    // A single size shows no growth, so no line is printed; this also keeps growthExponent from
    // being called with too few points.
    if (present.size() < 2) return;
    // First and last are taken as smallest and largest without sorting, so the sizes must arrive
    // in ascending order.
    const Row& small = present.front();
    const Row& large = present.back();
    std::vector<std::pair<double, double>> time, memory;
    for (const Row& r : present) {
        time.push_back({r.painted, r.nsPerRun});
        memory.push_back({r.painted, r.peakBytes});
    }
    // The ratios compare only the two ends, while the exponents use every present size. With 1000
    // pixels at 2 ns and 100000 pixels at 4 ns, the area grows 100.0x, the time per pixel 2.00
    // times, and the time exponent is log 200 / log 100, about 1.15.
    say(out, "%-22s %7.1fx %8.2f %8.2f %7.2f  %9.3f %9.3f %7.2f  %6.2f %6.2f\n", label, large.painted / small.painted,
        small.nsPerPixel, large.nsPerPixel, large.nsPerPixel / small.nsPerPixel, small.peakBytes / small.painted,
        large.peakBytes / large.painted, (large.peakBytes / large.painted) / (small.peakBytes / small.painted),
        growthExponent(time), growthExponent(memory));
}

void printGrowth(std::ostream& out, const Results& results, const std::vector<ScreenSize>& sizes) {
    say(out,
        "\nGrowth with area, smallest to largest size (ratio = largest / smallest; "
        "exponent a in cost ~ painted^a, 1 = linear)\n");
    say(out, "%-22s %8s %8s %8s %7s  %9s %9s %7s  %6s %6s\n", "fill", "area", "ns/px", "ns/px", "ratio", "bytes/px",
        "bytes/px", "ratio", "a time", "a peak");
    for (const FillEntry& f : fillTable) {
        const int panel = f.panel;
        std::vector<Row> ours, peer, masked;
        // The three lists are filled in the order of sizes, with absent rows included;
        // printGrowthLine sorts those out. Without peer results its two lists hold no present row
        // and their lines simply do not appear.
        for (const ScreenSize& size : sizes) {
            ours.push_back(rowOf(results, fillBenchName(panel, size)));
            peer.push_back(rowOf(results, peerBenchName(panel, size)));
            masked.push_back(rowOf(results, peerMaskBenchName(panel, size)));
        }
        const std::string p = std::to_string(panel);
        printGrowthLine(out, f.name, ours);
        printGrowthLine(out, ("peer, panel " + p).c_str(), peer);
        printGrowthLine(out, ("peer+mask, panel " + p).c_str(), masked);
    }
}

void printScreenshots(std::ostream& out, const Results& results, const std::vector<ScreenSize>& sizes) {
    for (const ScreenSize& size : sizes) {
        const auto it = results.find(screenshotBenchName(size));
        if (it == results.end() || !it->second.error.empty()) continue;
        const auto bytes = it->second.counters.find("png_bytes");
        say(out, "Screenshot of the finished screen at %s: encoded in %.1f ms, %.0f bytes\n", size.name().c_str(),
            it->second.nsPerRun / 1e6, bytes == it->second.counters.end() ? NAN : bytes->second);
    }
}

void printOperations(std::ostream& out, const Results& results) {
    // Missing and failed benchmarks both give NAN, which the isnan tests below turn into silence.
    const auto ns = [&](const char* name) {
        const auto it = results.find(name);
        return it == results.end() || !it->second.error.empty() ? NAN : it->second.nsPerRun;
    };
    const double read = ns("op/isFillable"), plot = ns("op/plot"), paced = ns("op/pace");
    const double timer = ns("op/clock"), deep = ns("op/deepStack");
    // These five are printed together or not at all. The trace row comes after this return, so it
    // too is shown only when all five have results.
    if (std::isnan(read) || std::isnan(plot) || std::isnan(paced) || std::isnan(timer) || std::isnan(deep)) return;
    say(out,
        "\nPixel operations on the headless screen: isFillable %.2f ns, putpixel + plot %.2f ns, pace(15) "
        "%.2f ns\n",
        read, plot, paced);
    say(out, "A kept deep stack for panel 1 of the first size, found, entered and left: %.1f us\n", deep / 1000);
    say(out, "Timer: reading the steady clock around a run adds %.0f ns to every run above\n", timer);
    if (const double row = ns("op/traceRow"); !std::isnan(row))
        say(out, "A trace row of a pixel, formatted and written into a file in memory: %.1f ns (target <= 30: %s)\n",
            row, row <= 30 ? "met" : "not met");
}
}  // namespace

// The count covers the whole process since its start, so the cost of a piece of work is the
// difference between two calls.
long minorPageFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The name functions serve both registration and the lookups in the tables above. A name spelled
// out separately on one side would make its rows vanish without any error.
std::string fillBenchName(int panel, ScreenSize size) {
    return std::string(fillOfPanel(panel).name) + "/" + size.name();
}

std::string peerBenchName(int panel, ScreenSize size) {
    return "cvFloodFill/panel" + std::to_string(panel) + "/" + size.name();
}

std::string sideBySideBenchName(int panel, ScreenSize size) {
    return std::string("sideBySide/") + fillOfPanel(panel).name + "/" + size.name();
}

std::string screenshotBenchName(ScreenSize size) { return "screenshot/encodePng/" + size.name(); }

std::string peerMaskBenchName(int panel, ScreenSize size) {
    return "cvFloodFill+mask/panel" + std::to_string(panel) + "/" + size.name();
}

// Manual timing means that fn has to report each iteration's time itself through SetIterationTime,
// as benchmarkSideBySide does. The benchmark is returned so that the caller can adjust it further:
// the screenshot benchmark changes the unit to milliseconds, which the summary absorbs by
// converting to nanoseconds.
benchmark::internal::Benchmark* registerBench(const std::string& name, PanelBenchmark fn, int panel, ScreenSize size) {
    // Wall-clock time: a fill's cost includes the page faults of its deep stack and new nodes.
    return benchmark::RegisterBenchmark(name.c_str(), fn, panel, size)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // With repetitions the median stands for the benchmark; it comes after the single runs.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Other aggregates, such as the mean and the standard deviation, would otherwise overwrite
        // the median under the same name.
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        // function_name is the registered name without the suffixes that the library adds to the
        // printed one, such as the mark for manual time, so it matches what the name functions
        // return.
        Result& r = results_[run.run_name.function_name];
        r.error = run.error_occurred ? run.error_message : "";
        r.nsPerRun = run.GetAdjustedRealTime() * nanosecondsPer(run.time_unit);
        // Error, time and counters are replaced by each accepted run, so the last one stands,
        // whereas samples keeps growing across the repetitions.
        r.counters.clear();
        for (const auto& [key, counter] : run.counters) {
            r.counters[key] = counter.value;
            // The median is left out of the samples, since it is derived from them and is not a
            // measurement of its own.
            if (run.run_type == Run::RT_Iteration) r.samples[key].push_back(counter.value);
        }
    }
    // The base class still gets every run, including the aggregates skipped above, so the usual
    // console output stays complete.
    ConsoleReporter::ReportRuns(runs);
}

namespace {
// What one recursive level takes on the stack in this binary, as the program measures it.
void printStackPerLevel(std::ostream& out, const Results& results, const std::vector<ScreenSize>& sizes) {
    say(out, "\nStack per recursive level in this binary (as --stats shows it):");
    for (const FillEntry& f : fillTable) {
        // Fills that do not use the deep stack have no figure to show here.
        if (!usesDeepStack(f)) continue;
        for (const ScreenSize& size : sizes) {
            const auto it = results.find(fillBenchName(f.panel, size));
            if (it == results.end() || !it->second.error.empty()) continue;
            const auto bytes = it->second.counters.find("stack/level");
            if (bytes == it->second.counters.end()) continue;
            say(out, " %s %.0f bytes", f.name, bytes->second);
            // One figure per fill is enough: it comes from the first size whose result carries the
            // counter, and larger sizes are consulted only when earlier ones lack it.
            break;
        }
    }
    say(out, "\n");
}
}  // namespace

// Prints the tables from the collected results, so it belongs after the benchmarks have run.
// Returns false if any stored result carries an error.
bool SummaryReporter::printSummary(std::ostream& out, const std::vector<ScreenSize>& sizes, bool peerBuilt) const {
    printOurs(out, results_, sizes);
    if (peerBuilt) printPeer(out, results_, sizes);
    printSideBySide(out, results_, sizes);
    printGrowth(out, results_, sizes);
    printOperations(out, results_);
    printStackPerLevel(out, results_, sizes);
    printScreenshots(out, results_, sizes);
    if (!peerBuilt)
        say(out,
            "\nThis binary has no peer: festo_bench_peer, built when OpenCV core and imgproc are found, "
            "runs it beside our fills.\n");
    // The tables pass over failed benchmarks silently, so the failures are listed here by name
    // with their messages, for instance the one set when the peer's region differs from ours.
    bool ok = true;
    for (const auto& [name, r] : results_)
        if (!r.error.empty()) {
            say(out, "FAILED %s: %s\n", name.c_str(), r.error.c_str());
            ok = false;
        }
    return ok;
}
