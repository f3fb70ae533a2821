// page_words.cpp - the words for a hosting page, where there is none: a window or a headless run
// drops them. The browser page's build has its own (web.cpp).
#include "page_words.h"

void pageOfferFeatures(const std::vector<std::string>& /*names*/) {}
void pageNarrate(const std::string& /*line*/) {}
void pageSetOptions(const std::vector<std::string>& /*words*/) {}
void pageSetPointTarget(int /*screenPixels*/) {}
bool pageHostsRun() { return false; }
