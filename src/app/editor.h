// editor.h - the scene editor (--edit): before the fills, the mouse draws and erases walls
// and sets the start, in all four panels at once; Enter runs the fills. --save-scene writes
// what was drawn as a PNG that --scene reads back to the same walls.
//
// Who calls it: the run's configuration (configureRun sets editOptions and opens the
// --save-scene output through sceneSaveOpen) and the main sequence (editScene, between
// setupScreen and the fills).
//
// What is edited is the scene itself, in the framebuffer, as the figure is: one wall map the
// size of sceneBounds (the largest panel's scene area), shown in every panel at the same
// viewport coordinates, cut to that panel's own scene area, so frames and titles are never
// touched. It starts as the chosen scene as the largest panel (bottom right) holds it; the
// other panels take it over, so all four hold the same walls. Every panel's frame is completed
// (column 2, scene.h), as for any scene but the default figure run.
//
// The mouse: a press takes its point relative to the panel under the pointer, and the stroke
// stays in that panel's coordinates until the button is released, so a drag past the panel's
// edge goes on along the edge. Left draws wall, 3 pixels wide (a 3 x 3 brush along the line
// between successive pointer positions); right erases the same way; middle or Shift+left sets
// the start of all four fills (as --start), where --start may lie; the start is marked in every
// panel by a small cross that the view draws over the screen (viewMarkWaitingBand), never in
// the framebuffer, and taken away when the editing ends.
//
// The keys: c clears the scene area (every wall, the chosen scene's included: the frames stay);
// u or Ctrl+Z (code 26) takes back the last stroke or clear, up to editorUndoDepth of them
// (older ones are forgotten); both are ignored while a button is held. Enter ends the editing;
// other keys are read and ignored, a break request ends the program (255).
#pragma once

#include <string>
#include <vector>

#include "pointer.h"
#include "scene.h"
#include "viewer.h"

struct EditOptions {
    bool enabled = false;  // --edit
    std::string savePath;  // --save-scene: the PNG written when the fills start ("" none)
};
// Set by the command line before graphics opens.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the command line's choice, set once
extern EditOptions editOptions;

// How many strokes and clears undo can take back.
inline constexpr std::size_t editorUndoDepth = 64;

// One stroke or clear, for undo: the wall map's pixels it changed (indices into walls), each of
// which held `before` until then (a stroke only draws or only erases).
struct EditorStep {
    std::vector<std::uint32_t> pixels;
    std::uint8_t before = 0;
};

// The editor's state between pointer events.
struct SceneEditor {
    SceneArea bounds{};             // sceneBounds(): where walls can be, viewport coordinates
    WallMap walls;                  // bounds' pixels, 1 wall
    int strokePanel = 0;            // the panel the held button's point is taken in (0: no stroke)
    int strokeButton = 0;           // 1 drawing, 3 erasing
    int lastX = 0, lastY = 0;       // the stroke's last point, viewport coordinates
    EditorStep stroke;              // what the held stroke changed so far
    std::vector<EditorStep> steps;  // undo's, the last at the back, at most editorUndoDepth
    StartOption marked;             // the start the view marks now (given false: none)
};

// Takes the scene as the largest panel holds it (setupScreen done) and shows it in all four,
// frames completed.
void editorBegin(SceneEditor& editor);
// One pointer event (logical screen coordinates): draws, erases or sets startOption.
void editorHandle(SceneEditor& editor, const PointerEvent& event);
// One key: c clears, u and Ctrl+Z (26) undo; others change nothing.
void editorKey(SceneEditor& editor, std::uint8_t code);
// Marks startOption in every panel (and unmarks the start marked before) when it changed;
// `shown` false takes the mark away.
void editorMarkStart(SceneEditor& editor, bool shown = true);
// The line that the viewer shows while editing: what the buttons do, and the start.
std::string editorHelp();
// The buttons and keys as the status strip's keys line lists them while the editor runs (after
// the mode's name).
std::vector<ViewItem> editorButtons();

// The whole editing, when editOptions.enabled: editorBegin, pointer events and keys until
// Enter, then the scene saved if --save-scene opened its output (at every Enter: the console
// edits again and again). A scene that cannot be written ends the run there, as any output's
// failure does (haltOnOutputError, exit code 2). `otherKey`, when given, is told of every key
// the editor has no use of (a key without a character as 256 plus its second code), with
// `owner`; when it answers true the editing ends there without a run: nothing is saved, and
// editScene answers false (true: Enter ended it). The caller then puts back the scene it had.
using EditorKeyHook = bool (*)(void* owner, int key);
bool editScene(EditorKeyHook otherKey = nullptr, void* owner = nullptr);

// Opens the --save-scene output (outputs.h's rule for output files: checked now, before
// anything is drawn; written through a temporary beside it and renamed when complete; a break
// before the fills start leaves it unwritten). "" or the failure line.
std::string sceneSaveOpen(const std::string& path);
// Writes the walls to that output as a black and white PNG (white: wall) and completes it (a
// second call replaces what the first wrote), with
// startOption, when given and open, as the text "X,Y" of a sceneStartKeyword chunk. "" or the
// failure line.
std::string sceneSave(const WallMap& walls);
// Whether the drawings run are saved (--save-scene, its output in order): the last one run is
// then in editOptions.savePath.
bool sceneSaved();
