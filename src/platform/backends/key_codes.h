// key_codes.h - the PC keyboard's codes, by key name (internal to src/platform).
//
// The one table of key codes by name, over keyboard.h's named codes: the headless key script reads keys by these names, and the
// window back end maps its keyboard's keys onto the same names. A key with a character gives
// one code; a key without one (cursor and function keys) gives 0 and then its second code, as
// the PC BIOS numbers them.
#pragma once

#include <cstdint>
#include <string_view>

#include "keyboard.h"

struct PcKey {
    std::string_view name;
    std::uint8_t code;  // the character, or the second code of a key without one
    bool extended;      // no character: 0 comes first, then code
};

inline constexpr PcKey pcKeys[] = {
    {"space", spaceKey, false}, {"enter", enterKey, false}, {"esc", escKey, false},  {"plus", plusKey, false},
    {"minus", minusKey, false}, {"tab", 9, false},          {"backspace", 8, false}, {"left", 75, true},
    {"right", rightKey, true},  {"up", 72, true},           {"down", 80, true},      {"home", 71, true},
    {"end", 79, true},          {"pgup", 73, true},         {"pgdn", 81, true},      {"ins", 82, true},
    {"del", 83, true},          {"f1", f1Key, true},        {"f2", 60, true},        {"f3", 61, true},
    {"f4", 62, true},           {"f5", 63, true},           {"f6", 64, true},        {"f7", 65, true},
    {"f8", 66, true},           {"f9", 67, true},           {"f10", 68, true},       {"f11", 133, true},
    {"f12", 134, true},
};

// The key of that name (lower case), or null.
constexpr const PcKey* findPcKey(std::string_view name) {
    for (const PcKey& key : pcKeys)
        if (key.name == name) return &key;
    return nullptr;
}
