#include "demo.h"

#include "console.h"
#include "editor.h"
#include "fills.h"
#include "graph.h"
#include "keyboard.h"
#include "narrate.h"
#include "panel_status.h"
#include "progress.h"
#include "race.h"
#include "rounding.h"
#include "scene.h"
#include "screen_config.h"
#include "simulate.h"
#include "trace.h"

std::int16_t seedX, seedY;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): named program-wide

void seedOf(const Panel& panel, std::int16_t& x, std::int16_t& y) {
    const auto width = static_cast<std::int16_t>(panel.x2 - panel.x1);
    const auto height = static_cast<std::int16_t>(panel.y2 - panel.y1);
    x = roundHalfEven(width * 0.5L - 4.0L);
    y = roundHalfEven(height * 0.5L - 4.0L);
}

void computeSeed(const Panel& panel) { seedOf(panel, seedX, seedY); }

void chooseSeed(const Panel& panel) {
    computeSeed(panel);
    if (!startOption.given) return;
    int x = 0, y = 0;
    startInPanel(panel, x, y);
    seedX = static_cast<std::int16_t>(x), seedY = static_cast<std::int16_t>(y);
}

void runFills(bool tracing) { runLanesInTurn(tracing); }

// The viewer outlines each panel's walls as they are now, before any paint of their colour.
void markWalls() {
    for (int i = 1; i <= 4; ++i) {
        activatePanel(panels[i]);
        const SceneArea area = sceneArea(panels[i]);
        viewMarkWalls(area.left, area.top, area.right, area.bottom);
    }
}

void runDemonstration(bool tracing, bool race, bool interactive, int onlyPanel, int simulatePanel) {
    viewTellUntil();
    viewTellPredict();
    if (interactive) return runConsole(tracing, race, onlyPanel, simulatePanel);
    setupScreen();
    if (simulatePanel != 0) {
        runSimulation(simulatePanel, false);
        if (tracing) traceClose();
        narrateClose();
        closegraph();
        return;
    }
    if (editOptions.enabled) editScene();
    markWalls();
    (race ? raceFills : runFills)(tracing);
    // Closed before the final wait, so that the trace is complete even if that wait breaks.
    if (tracing) traceClose();
    narrateClose();
    writeScreenshot();  // the finished picture is on disk while the final key is awaited
    viewSetFinished();
    readKey();
    closegraph();
}
