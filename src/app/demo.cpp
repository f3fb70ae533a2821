#include "demo.h"

#include "editor.h"
#include "fills.h"
#include "graph.h"
#include "progress.h"
#include "race.h"
#include "rounding.h"
#include "runtime.h"
#include "scene.h"
#include "screen_config.h"
#include "trace.h"

std::int16_t seedX, seedY;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): named program-wide

void computeSeed(const Panel& panel) {
    const auto width = static_cast<std::int16_t>(panel.x2 - panel.x1);
    const auto height = static_cast<std::int16_t>(panel.y2 - panel.y1);
    seedX = roundHalfEven(width * 0.5L - 4.0L);
    seedY = roundHalfEven(height * 0.5L - 4.0L);
}

void chooseSeed(const Panel& panel) {
    computeSeed(panel);
    if (startOption.given) seedX = startOption.x, seedY = startOption.y;
}

void runFills(bool tracing) { runLanesInTurn(tracing); }

void runDemonstration(bool tracing, bool race) {
    setupScreen();
    if (editOptions.enabled) editScene();
    (race ? raceFills : runFills)(tracing);
    // Closed before the final wait, so that the trace is complete even if that wait breaks.
    if (tracing) traceClose();
    writeScreenshot();  // the finished picture is on disk while the final key is awaited
    viewSetFinished();
    readKey();
    closegraph();
}
