// page_words.h - what the program tells a page that hosts its run: the features its controls
// may use, the newest line of the narration, and the run's setup as option words.
//
// Who calls it: the console (the features it offers, the setup of each run), the speed's words
// (the speed the keys chose), the narration (each step's sentence while it is shown) and the
// screens answered by pointing (the size of what is pointed at). The
// browser page takes them (its controls, its live region for screen readers, its address); a
// window or a headless run has no page and drops them. The platform passes the words on as
// given and knows none of them: the page gives them their meaning.
#pragma once

#include <string>
#include <vector>

// The features the program offers from now on, by the names the page's controls know them by
// ("step back"); each call adds to those offered before.
void pageOfferFeatures(const std::vector<std::string>& names);
// The newest line of the narration (""; none shown). The page reads out at most one a second,
// the newest of those that came meanwhile.
void pageNarrate(const std::string& line);
// Option words that now describe the run, each replacing the page's word of that option:
// "--name=value", "--name" (a flag given), "--name=" (not given).
void pageSetOptions(const std::vector<std::string>& words);
// The side, in screen pixels, of the smallest thing on the screen the user points at from now on
// (a square to tap); 0: none. The page shows the screen so that it is no smaller than a
// fingertip, the screen scrolling in its room where the room is smaller.
void pageSetPointTarget(int screenPixels);
// Whether a page hosts the run: when not, none of the above need be made.
bool pageHostsRun();
