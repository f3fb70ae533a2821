// viewer.cpp - the viewer's state: what the back end composes beside and over the screen.
//
// For now the state is kept and nothing is composed: no back end shows it yet.
#include "viewer.h"

#include <array>

namespace {
struct ViewerState {
    std::array<PanelStatus, 5> panels{};  // indexed by panel number, 1 to 4
    int activePanel = 0;
    const char* speed = "1";
    bool stepMode = false;
    bool finished = false;
};
ViewerState viewer;
}  // namespace

void viewSetPanel(int panel, const PanelStatus& status) {
    if (panel >= 1 && panel <= 4) viewer.panels[static_cast<std::size_t>(panel)] = status;
}

void viewSetActivePanel(int panel) { viewer.activePanel = panel; }

void viewSetSpeed(const char* factor, bool stepMode) {
    viewer.speed = factor;
    viewer.stepMode = stepMode;
}

void viewSetFinished() { viewer.finished = true; }

void viewMarkWaiting(int, int, int, bool) {}
void viewMarkWaitingBand(int, int, int, int, int, bool) {}
bool viewShowsWaiting() { return false; }

int lightVariant(int colour) {
    colour &= 15;
    if (colour >= 1 && colour <= 7) return colour + 8;
    return colour == 0 ? 8 : 15;
}
