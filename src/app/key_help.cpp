// key_help.cpp - the keys line's words: each mode's name and the keys that work in it.
#include "key_help.h"

#include "editor.h"

namespace {
constexpr std::uint8_t grey = 7, lightCyan = 11, yellow = 14, white = 15;

ViewItem keyItem(const char* key, const char* effect) { return {{key, white}, {effect, grey}}; }

std::size_t modeIndex(StripMode mode) { return static_cast<std::size_t>(mode); }
}  // namespace

KeyWords keyHelp() {
    KeyWords words;
    words.modeNames = {{{{"running", white}},
                        {{"paused", yellow}},
                        {{"stepping", yellow}},
                        {{"editing", yellow}},
                        {{"done", yellow}}}};
    words.speedLabel = {{"speed ", grey}};
    words.factorColour = lightCyan;
    const ViewItem quit = keyItem("Ctrl+C", " quit");
    words.modeKeys[modeIndex(StripMode::running)] = {keyItem("space", " pause"), keyItem("+", " faster"),
                                                     keyItem("-", " slower"), quit};
    // While a fill is paused, any key but the space resumes it; "+" and "-" change the speed too.
    words.modeKeys[modeIndex(StripMode::paused)] = {keyItem("any key", " resume"), keyItem("+", " faster"),
                                                    keyItem("-", " slower"), quit};
    // In step mode a key is one step and nothing else, but "g", which goes on at the speed shown.
    words.modeKeys[modeIndex(StripMode::stepping)] = {keyItem("any key", ": one step"), keyItem("g", " go on"), quit};
    // The editor's line lists its buttons alone: with Ctrl+C too it would take a row more.
    words.modeKeys[modeIndex(StripMode::editing)] = editorButtons();
    words.modeKeys[modeIndex(StripMode::done)] = {keyItem("any key", " leave")};
    return words;
}
