// key_help.cpp - the keys line's words: pace's keys, the final key, the editor's buttons.
#include "key_help.h"

#include "editor.h"

namespace {
constexpr std::uint8_t grey = 7, lightCyan = 11, yellow = 14, white = 15;
}  // namespace

KeyWords keyHelp() {
    KeyWords words;
    words.speedLabel = {{"speed ", grey}};
    words.factorColour = lightCyan;
    words.stepSuffix = " step";
    words.pause = {{"space", white}, {" pause", grey}};
    // While a fill is paused, any key but the space resumes it; no longer than the pause.
    words.resume = {{"key", white}, {" resume", grey}};
    words.others = {
        {{"+", white}, {" faster", grey}}, {{"-", white}, {" slower", grey}}, {{"Ctrl+C", white}, {" quit", grey}}};
    words.done = {{"done: press a key to leave", yellow}};
    words.editButtons = editorButtons();
    return words;
}
