// key_script.cpp - the headless back end's key script: "T:KEY T:KEY ...".
//
// T is the virtual time in milliseconds at which the key is pressed: decimal digits only, at
// most maxKeyTimeMs (key_script.h), and never earlier than the key before it (a script out of order is far more
// likely a typing slip than a wish, so it is refused rather than sorted). KEY is one printable
// ASCII character other than a space, taken as it is ("10::" presses ':', "0:A" a capital A),
// or a key name, in any case: space enter esc plus minus tab backspace, the cursor and editing
// keys left right up down home end pgup pgdn ins del, f1 to f12 (each of these yields 0 and a
// second code), or break (a break request).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "key_codes.h"
#include "key_script.h"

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

// Reads KEY into `key`; "" or why it is not a key.
std::string parseKey(const std::string& text, ScriptedKey& key) {
    if (text.empty()) return "missing key after ':'";
    if (text.size() == 1 && text[0] >= 33 && text[0] <= 126) {
        key.codes = {static_cast<std::uint8_t>(text[0])};
        return "";
    }
    const std::string name = lowerCase(text);
    if (name == "break") {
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
        if (std::string error = parseEntry(entry, earliest, key); !error.empty())
            return "\"" + entry + "\": " + error;
        parsed.push_back(std::move(key));
    }
    keys = std::move(parsed);
    return "";
}
