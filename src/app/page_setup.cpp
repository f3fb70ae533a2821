// page_setup.cpp - the setup's option words for a hosting page, and the console's features.
#include "page_setup.h"

#include <string>
#include <vector>

#include "editor.h"
#include "fills.h"
#include "page_words.h"
#include "scene.h"

namespace {
// The page's controls that the console's keys make work, by the names the page gives them
// (web/page.js, its rows' `needs`): a key of the console's that a control stands for has its
// control's name here, one line each.
// clang-format off
const char* const consoleFeatures[] = {
    "step back",
    "step into",
    "narration",
    "be the fill",
    "predict",
};
// clang-format on

std::string sceneWord(const Scene& scene) {
    switch (scene.kind) {
        case SceneKind::figure: return "--scene=";
        case SceneKind::square: return "--scene=square";
        case SceneKind::serpentine: return "--scene=serpentine";
        case SceneKind::dots: return "--scene=dots";
        case SceneKind::gaps: return "--scene=gaps";
        case SceneKind::maze:
            return scene.mazeSeed == defaultMazeSeed ? "--scene=maze"
                                                     : "--scene=maze:" + std::to_string(scene.mazeSeed);
        case SceneKind::picture: break;
    }
    // The editor's drawing has no file of its own but the one it was saved into.
    if (!scene.path.empty()) return "--scene=" + scene.path;
    return sceneSaved() ? "--scene=" + editOptions.savePath : "--scene=";
}
}  // namespace

void pageOfferConsole() {
    if (!pageHostsRun()) return;
    pageOfferFeatures(std::vector<std::string>(std::begin(consoleFeatures), std::end(consoleFeatures)));
}

void pageTellRun(bool race, int onlyPanel) {
    if (!pageHostsRun()) return;
    const std::string start =
        startOption.given ? std::to_string(startOption.x) + "," + std::to_string(startOption.y) : "";
    const std::string fill = onlyPanel >= 1 && onlyPanel <= 4 ? fillOfPanel(onlyPanel).shortName : "";
    // The run is no longer the editor's: a link opens the drawing's run, not the editor.
    pageSetOptions({race ? "--race" : "--race=", "--fill=" + fill, sceneWord(activeScene), "--start=" + start,
                    "--edit=", "--at="});
}

void pageTellMoment(const Moment& held) {
    if (!pageHostsRun()) return;
    pageSetOptions({"--at=" + std::to_string(held.panel) + ":" + std::to_string(held.step), "--until="});
}

void pageTellMomentGone() {
    if (!pageHostsRun()) return;
    pageSetOptions({"--at="});
}

void pageTellStepMode(bool on) {
    if (!pageHostsRun()) return;
    pageSetOptions({on ? "--step" : "--step="});
}

void pageTellSpeed(const char* factor) {
    if (!pageHostsRun() || factor == nullptr) return;
    pageSetOptions({std::string("--speed=") + factor});
}
