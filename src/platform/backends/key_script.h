// key_script.h - the headless back end's key script (internal to src/platform).
//
// Who calls it: configureScreen, to check a script before anything is drawn, and the headless
// back end, which presses the keys as its virtual clock reaches their times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pointer.h"

// The latest key time a script may give: the virtual clock counts microseconds in 64 bits,
// with room to go on for as long again after the last key.
constexpr std::uint64_t maxKeyTimeMs = UINT64_MAX / 1000 / 2;

// One key of a headless key script: pressed at `time` (virtual ms), waiting from then on.
struct ScriptedKey {
    std::uint64_t time = 0;
    std::vector<std::uint8_t> codes;  // one code, or 0 and a second code
    bool isBreak = false;
    std::vector<PointerEvent> pointer;  // instead of a key: mouse events, in this order
};

// Parses "T:KEY T:KEY ..." (a KEY may be a pointer event, see key_script.cpp). Returns "" on success, otherwise one line naming the bad entry.
std::string parseKeyScript(const std::string& script, std::vector<ScriptedKey>& keys);
