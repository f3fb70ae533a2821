// panel_status.h - the status strip's and the window title's words: each panel's status, the
// speed, the keys, the end, formatted here and handed to the platform's viewer (viewer.h).
//
// Who calls it: the engine, through the watcher that viewBeginWords installs (progress.h:
// viewSetPanel whenever a panel's status changes, viewSetSpeed when pace changes the speed), the main sequence (viewBeginWords before graphics opens, viewSetActivePanel,
// viewSetFinished), the scene editor (viewSetEditing). The names, colours and units of the
// panels come from the fill table (fill_table.cpp), the title and the keys line's words from the
// program (KeyWords); the platform only lays out and draws what it is handed.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "progress.h"
#include "until.h"
#include "viewer.h"

// What the program is doing, as the keys line and the title name it.
enum class StripMode { running, paused, stepping, editing, done };
inline constexpr std::size_t stripModeCount = 5;

// The keys line's words, from the program: the mode's name, then (but while editing) the speed's
// label and factor, then the keys that work in that mode. The modes' keys are data, so that a
// caller that gives keys more meanings lists them where they work.
struct KeyWords {
    std::array<ViewItem, stripModeCount> modeNames;  // by StripMode
    ViewItem speedLabel;                             // followed by the factor, in `factorColour`
    std::uint8_t factorColour = 15;
    std::array<std::vector<ViewItem>, stripModeCount> modeKeys;  // by StripMode
};

// Everything the words are made of.
struct StatusBoard {
    std::array<PanelStatus, 5> panels{};  // by panel number, 1 to 4
    int activePanel = 0;
    std::string speed = "1";
    bool stepMode = false;
    bool finished = false;
    bool editing = false;            // the scene editor runs: the keys line shows its buttons
    std::string editHelp;            // the editor's own line, for the title
    std::string title;               // the program's title, code page 437
    KeyWords keys;                   // the keys line's words
    std::vector<ViewItem> overlay;   // the lines of a box over the screen (none: no box)
    bool untilNote = false;          // the box says that a step asked lies beyond its fill's end
    std::string narration;           // the last step in words ("": none)
    std::vector<ViewItem> question;  // a question open, or its verdict: the keys line says it instead of the keys
    // Room the strip keeps for the questions (predict.h), from before graphics opens: their lines
    // in place of the keys (a run that asks from the start, or a console, which may ask), and the
    // fills' scores at the keys line's end (a run that asks from the start; else they come first in
    // the legend).
    bool questionRoom = false;
    bool scoreOnKeys = false;
    // The longest sentence the strip keeps rows for below the keys ("": no rows; a sentence
    // shown then takes the legend's first line).
    std::string narrationToFit;
    // Be the fill (simulate.h): its own keys line and title while it runs, and the lines the strip
    // keeps room for (given before graphics opens).
    bool simulating = false;
    bool simulateScored = false;  // the session's end box: its score, replay or leave
    std::vector<ViewItem> simulateKeys;
    std::string simulateTitle;
    std::vector<std::vector<ViewItem>> simulateKeysToFit;
};

// What the strip and the title say for `board`: the panels' table (names, colours and units from
// the fill table), the keys line, the legend of the marks and the fills, the title.
ViewContent viewContentOf(const StatusBoard& board);
// The mode that the keys line and the title name for `board`.
StripMode stripModeOf(const StatusBoard& board);

// The four fills' names, as a run's progress records carry them (progressStartRun).
std::array<PanelNames, 4> fillNames();

// Before graphics opens: the program's title and the keys line's words; the viewer is given the
// whole content, so that the strip is laid out with room for every keys line.
void viewBeginWords(const std::string& title, const KeyWords& keys);
// Shows panel's status (1 to 4) with its fill's code name and short name.
void viewSetPanel(int panel, const PanelStatus& status);
// The panel whose fill runs now (0: none); the title names it and its state.
void viewSetActivePanel(int panel);
// The speed factor as shown: "1/8" ... "64", "max"; and whether step mode is on.
void viewSetSpeed(const char* factor, bool stepMode);
// All fills are done: the keys line names the end's keys, and the last step's mark goes
// (`finished` false: a run begins again, as the console's restart makes it).
void viewSetFinished(bool finished = true);
// The lines of a box over the screen (the console's key help); none takes the box away.
void viewSetOverlay(const std::vector<ViewItem>& lines);
// The run-until watch tells the strip's words when it stops the run (until.h): a step asked beyond
// its fill's end is said in the box over the screen until the pause ends.
void viewTellUntil();
// The questions at the fills' waits tell the strip's words (predict.h): the question or its verdict
// on the keys line while it is open, and each fill's score at the keys line's end in a run that asks.
void viewTellPredict();
// Before graphics opens: rows below the keys for sentences up to as long as `longest`.
void viewReserveNarration(const std::string& longest);
// The last step's sentence on the strip ("": none): in its rows below the keys, or without
// them, first in the legend.
void viewSetNarration(const std::string& sentence);
// Before graphics opens: room on the strip for be-the-fill's keys lines.
void viewReserveSimulateKeys(const std::vector<std::vector<ViewItem>>& lines);
// Be the fill runs (simulate.h): the keys line is `keys`, the title says `title`, and a full-screen
// window shows the mouse cursor; `simulating` false: the run's words again. `scored`: the session
// shows its score and awaits replay or leave (the phase "simulated" in place of "simulating").
void viewSetSimulating(bool simulating, const std::vector<ViewItem>& keys = {}, const std::string& title = "",
                       bool scored = false);
// The scene editor runs (--edit): the keys line shows its buttons, the title `help`, and a
// full-screen window the mouse cursor.
void viewSetEditing(bool editing, const std::string& help = "");
