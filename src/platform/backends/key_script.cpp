// key_script.cpp - the headless back end's key script: "T:KEY T:KEY ...".
//
// T is the virtual time in milliseconds at which the key is pressed: decimal digits only, at
// most maxKeyTimeMs (key_script.h), and never earlier than the key before it (a script out of order is far more
// likely a typing slip than a wish, so it is refused rather than sorted). KEY is one printable
// ASCII character other than a space, taken as it is ("10::" presses ':', "0:A" a capital A),
// or a key name, in any case: space enter esc plus minus tab backspace, the cursor and editing
// keys left right up down home end pgup pgdn ins del, f1 to f12 (each of these yields 0 and a
// second code), ctrl+A to ctrl+Z (the control codes 1 to 26, as the window gives them; ctrl+c
// is a break request there, and so here), or break (a break request).
//
// Instead of a key, an entry may name the mouse, at a point X,Y of the logical screen (decimal,
// below the largest screen's size): pressB@X,Y and releaseB@X,Y (B the button: 1 left, 2
// middle, 3 right), move@X,Y, and clickB@X,Y (a press and a release there). "shift+" before a
// press or a click holds Shift for it: "500:shift+click1@40,60".
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "key_codes.h"
#include "key_script.h"
#include "screen_config.h"

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads T into `time`; "" or why it is not a time.
std::string parseTime(const std::string& text, std::uint64_t& time) {
    if (text.empty()) return "missing time before ':'";
    time = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return "time \"" + text + "\" is not a whole number of milliseconds";
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (time > (maxKeyTimeMs - digit) / 10)
            return "time \"" + text + "\" is too large (at most " + std::to_string(maxKeyTimeMs) + ")";
        time = time * 10 + digit;
    }
    return "";
}

// "X,Y" inside the largest screen into x and y; false if it is not that.
bool parsePoint(const std::string& text, int& x, int& y) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == text.size()) return false;
    const auto number = [](const std::string& digits, int limit, int& value) {
        if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        value = std::stoi(digits);
        return value < limit;
    };
    return number(text.substr(0, comma), maxScreenWidth, x) && number(text.substr(comma + 1), maxScreenHeight, y);
}

// Reads a pointer entry ("press1@10,20", see the top of this file) into `key`; "" or why not.
std::string parsePointer(const std::string& text, ScriptedKey& key) {
    const std::size_t at = text.find('@');
    std::string action = lowerCase(text.substr(0, at));
    PointerEvent event;
    if (!parsePoint(text.substr(at + 1), event.x, event.y))
        return "expected a point X,Y after '@' (each below " + std::to_string(maxScreenWidth) + " and " +
               std::to_string(maxScreenHeight) + ")";
    event.shift = action.rfind("shift+", 0) == 0;
    if (event.shift) action.erase(0, 6);
    const auto button = [&](const char* prefix) {
        const std::size_t n = std::strlen(prefix);
        if (action.size() != n + 1 || action.compare(0, n, prefix) != 0) return 0;
        return action[n] >= '1' && action[n] <= '3' ? action[n] - '0' : 0;
    };
    if (action == "move" && !event.shift) {
        key.pointer = {event};
    } else if (const int b = button("press"); b != 0) {
        event.action = PointerAction::press, event.button = b;
        key.pointer = {event};
    } else if (const int r = button("release"); r != 0 && !event.shift) {
        event.action = PointerAction::release, event.button = r;
        key.pointer = {event};
    } else if (const int c = button("click"); c != 0) {
        event.action = PointerAction::press, event.button = c;
        PointerEvent release = event;
        release.action = PointerAction::release;
        key.pointer = {event, release};
    } else {
        return "unknown pointer event \"" + text.substr(0, at) +
               "\" (expected pressB, releaseB, clickB with B 1 to 3, move, shift+pressB, shift+clickB)";
    }
    key.codes.clear();
    return "";
}

// Reads KEY into `key`; "" or why it is not a key.
std::string parseKey(const std::string& text, ScriptedKey& key) {
    if (text.empty()) return "missing key after ':'";
    if (text.size() > 1 && text.find('@') != std::string::npos) return parsePointer(text, key);
    if (text.size() == 1 && text[0] >= 33 && text[0] <= 126) {
        key.codes = {static_cast<std::uint8_t>(text[0])};
        return "";
    }
    const std::string name = lowerCase(text);
    if (name.size() == 6 && name.rfind("ctrl+", 0) == 0 && name[5] >= 'a' && name[5] <= 'z' && name[5] != 'c') {
        key.codes = {static_cast<std::uint8_t>(name[5] - 'a' + 1)};
        return "";
    }
    if (name == "break" || name == "ctrl+c") {
        key.codes.clear();
        key.isBreak = true;
        return "";
    }
    if (const PcKey* pc = findPcKey(name)) {
        key.codes = pc->extended ? std::vector<std::uint8_t>{0, pc->code} : std::vector<std::uint8_t>{pc->code};
        return "";
    }
    return "unknown key \"" + text + "\"";
}

std::string parseEntry(const std::string& entry, std::uint64_t earliest, ScriptedKey& key) {
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos) return "expected TIME:KEY, e.g. 5000:space";
    if (std::string error = parseTime(entry.substr(0, colon), key.time); !error.empty()) return error;
    if (std::string error = parseKey(entry.substr(colon + 1), key); !error.empty()) return error;
    if (key.time < earliest)
        return "time " + std::to_string(key.time) + " is before the previous key's " + std::to_string(earliest);
    return "";
}

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string parseKeyScript(const std::string& script, std::vector<ScriptedKey>& keys) {
    std::vector<ScriptedKey> parsed;
    auto at = script.begin();
    for (;;) {
        at = std::find_if_not(at, script.end(), isSpace);
        if (at == script.end()) break;
        const auto end = std::find_if(at, script.end(), isSpace);
        const std::string entry(at, end);
        at = end;
        ScriptedKey key;
        const std::uint64_t earliest = parsed.empty() ? 0 : parsed.back().time;
        if (std::string error = parseEntry(entry, earliest, key); !error.empty()) return "\"" + entry + "\": " + error;
        parsed.push_back(std::move(key));
    }
    keys = std::move(parsed);
    return "";
}
