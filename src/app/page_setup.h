// page_setup.h - the run's setup in option words for a page that hosts it (page_words.h): the
// page writes them into its address, so that its link opens the same run; and the features the
// console offers the page's controls.
//
// Who calls it: the console (pageOfferConsole as it starts, pageTellRun as each run begins, the
// moment and step mode as its state changes and as a step's key is awaited) and the speed's
// words (pageTellSpeed, whenever the speed is set or changed). Without a page, nothing is made.
#pragma once

#include "until.h"

// The console's features, by the names the page's controls know them by.
void pageOfferConsole();
// The race, the fill chosen (onlyPanel, 0 all four), the scene and the start of the run that
// begins, which is no longer the editor's (--edit=). A scene drawn in the editor is named by the
// file --save-scene wrote it into ("--scene=" where none was written).
void pageTellRun(bool race, int onlyPanel);
// The speed as its factor is named ("1/8" ... "max").
void pageTellSpeed(const char* factor);
// The moment the run is held at (paused, or a step's key awaited), as --at names it, so that the
// link opens there; --until, which --at excludes, is dropped from the setup with it.
void pageTellMoment(const Moment& held);
// The run goes on (or has ended): no moment holds it.
void pageTellMomentGone();
// Step mode on or off, as the console's keys set it.
void pageTellStepMode(bool on);
