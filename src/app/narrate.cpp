// narrate.cpp - the steps' sentences, on the strip and in the narration file.
#include "narrate.h"

#include <utility>

#include "fills.h"
#include "narration.h"
#include "outputs.h"
#include "page_words.h"
#include "panel_status.h"
#include "program_end.h"

namespace {
struct Narration {
    int output = -1;            // the narration file while open
    bool stripAllowed = false;  // the strip has a narration line (--narration, the console)
    bool stripShown = false;
    bool lineWritten = false;  // the file holds a line of this run
    bool runsBefore = false;   // the file holds a run before this one
    std::string endFailure;    // at an end: the line of a write that failed (ends nothing)
    bool atEnd = false;
    std::string newest;
};
Narration narration;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): program-wide

std::string pointText(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// "a", "a and b", "a, b and c".
std::string listOf(const std::array<StepPaint, 4>& points, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += i == count - 1 ? " and " : ", ";
        const StepPaint& p = points.at(static_cast<std::size_t>(i));
        text += pointText(p.x, p.y);
    }
    return text;
}

const char* fillWord(int panel) { return panel >= 1 && panel <= 4 ? fillOfPanel(panel).shortName : "fill"; }

void listen(const StepFacts& step) {
    narration.newest = stepSentence(step);
    // A step back's replay tells the run's steps again: the file has each once.
    if (narration.output >= 0 && !step.toldBefore) {
        std::string line;
        if (narration.runsBefore && !narration.lineWritten) line += '\n';
        line += narration.newest;
        line += '\n';
        narration.lineWritten = true;
        if (std::string failed = outputWrite(narration.output, line.data(), line.size()); !failed.empty()) {
            narration.output = -1;
            if (!narration.atEnd) haltOnOutputError(failed);
            narration.endFailure = failed;
        }
    }
    if (narration.stripShown) {
        viewSetNarration(narration.newest);
        pageNarrate(narration.newest);
    }
}

// At every end through the program's end path (a break, a signal, 202, 203): the step under
// way when it came is told too, as the trace holds its rows.
std::string narrationAtEnd() {
    if (narration.output < 0) return "";
    narration.atEnd = true;
    narrationStepEnds(fillRun());
    narration.atEnd = false;
    return narration.endFailure;
}

void listenWhenWanted() { narrationSetListener(narration.output >= 0 || narration.stripAllowed ? listen : nullptr); }
}  // namespace

std::string stepSentence(const StepFacts& step) {
    std::string text = std::string(fillWord(step.panel)) + ": ";
    const StepPaint& first = step.painted[0];
    if (step.paintCount > 0 && first.span) {
        text += "span at x " + std::to_string(first.x) + " from y " + std::to_string(first.top) + " to " +
                std::to_string(first.bottom) + "; " + std::to_string(step.waiting) + " open";
        return text;
    }
    if (step.nested)
        return text + "painted " + listOf(step.painted, step.paintCount) + "; depth " + std::to_string(step.waiting);
    if (step.tookCount > 0) text += "took " + pointText(step.took[0].x, step.took[0].y) + "; ";
    text += step.paintCount > 0 ? "painted " + listOf(step.painted, step.paintCount) : "painted nothing";
    return text + "; " + std::to_string(step.waiting) + " wait";
}

std::string narrateOpen(const std::string& path) {
    outputAbandon(std::exchange(narration.output, -1));
    std::string line;
    const int output = outputOpen("narration", path, line);
    if (output < 0) return line;
    narration.output = output;
    addEndReport(narrationAtEnd);
    listenWhenWanted();
    return "";
}

void narrateOnStrip(bool allowed, bool shown) {
    narration.stripAllowed = allowed;
    narration.stripShown = allowed && shown;
    // Shown from the start: the strip keeps rows for the longest sentence a step can make, four
    // neighbours of the largest screen's far corner and every pixel of it waiting.
    StepFacts longest;
    longest.panel = 2;
    longest.tookCount = 1;
    longest.took[0] = StepPaint{7678, 4318, 0, 0, false};
    longest.paintCount = 4;
    longest.painted = {StepPaint{7677, 4318, 0, 0, false}, StepPaint{7678, 4317, 0, 0, false},
                       StepPaint{7679, 4318, 0, 0, false}, StepPaint{7678, 4319, 0, 0, false}};
    longest.waiting = 33177600;
    viewReserveNarration(narration.stripShown ? stepSentence(longest) : "");
    listenWhenWanted();
}

bool narrateToggleStrip() {
    if (!narration.stripAllowed) return false;
    narration.stripShown = !narration.stripShown;
    viewSetNarration(narration.stripShown ? narration.newest : "");
    pageNarrate(narration.stripShown ? narration.newest : "");
    return true;
}

void narrateBeginRun() {
    narration.runsBefore = narration.runsBefore || narration.lineWritten;
    narration.lineWritten = false;
    narration.newest.clear();
    if (narration.stripShown) viewSetNarration("");
}

void narrateClose() {
    const int output = std::exchange(narration.output, -1);
    listenWhenWanted();
    if (output < 0) return;
    if (const std::string line = outputCommit(output); !line.empty()) haltOnOutputError(line);
}

const std::string& narrationNewest() { return narration.newest; }
