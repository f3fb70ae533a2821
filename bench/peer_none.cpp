// peer_none.cpp - festo_bench without the peer: the normal build does not need OpenCV.
#include "fill_bench.h"

void registerPeerBenchmarks(ScreenSize) {}
bool peerBuilt() { return false; }
std::string peerContender(ScreenSize, const PanelRegion&, Contender&) { return ""; }
