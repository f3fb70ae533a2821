// panel_status.cpp - a panel's status in its fill's words, then to the viewer.
#include "panel_status.h"

#include "fills.h"

void viewSetPanel(int panel, const PanelStatus& status) {
    if (panel < 1 || panel > static_cast<int>(fillTable.size())) return;
    const FillEntry& fill = fillOfPanel(panel);
    PanelStatus worded = status;
    worded.name = fill.name;
    worded.shortName = fill.shortName;
    worded.colour = fill.colour;
    worded.paintedUnit = fill.paintedUnit;
    viewShowPanel(panel, worded);
}

void viewSetPanelsBeforeRun() {
    for (const FillEntry& fill : fillTable) {
        PanelStatus before;
        before.paintedUnit = fill.paintedUnit;
        viewShowPanel(fill.panel, before);
    }
}
