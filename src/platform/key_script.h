// key_script.h - the headless back end's key script (internal to src/platform).
//
// Who calls it: configureScreen, to check a script before anything is drawn, and the headless
// back end, which presses the keys as its virtual clock reaches their times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The latest key time: the range of a signed 64-bit millisecond count (about 292 million
// years), so that no run's waits after it can take the unsigned virtual clock past its end.
constexpr std::uint64_t maxKeyTimeMs = 9223372036854775807ULL;

// One key of a headless key script: pressed at `time` (virtual ms), waiting from then on.
struct ScriptedKey {
    std::uint64_t time = 0;
    std::vector<std::uint8_t> codes;  // one code, or 0 and a second code
    bool isBreak = false;
};

// Parses "T:KEY T:KEY ...". Returns "" on success, otherwise one line naming the bad entry.
std::string parseKeyScript(const std::string& script, std::vector<ScriptedKey>& keys);
