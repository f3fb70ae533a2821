// panel_status.h - a panel's status told to the viewer in its fill's words.
//
// Who calls it: the progress records (progress.cpp), whenever a panel's status changes. The
// platform's viewer (viewer.h) shows what it is given; the names, the colour and the unit of the
// painted count come from the fill table here, so they are written once, in fill_table.cpp.
#pragma once

#include "viewer.h"

// Shows panel's status (1 to 4) with its fill's code name, short name, colour and painted unit;
// the counts and the state as given.
void viewSetPanel(int panel, const PanelStatus& status);

// Before the run's fills are started (while the scene editor runs, say): each panel's line shows
// only its painted unit, no name yet, every count 0.
void viewSetPanelsBeforeRun();
