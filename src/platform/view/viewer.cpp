// viewer.cpp - the viewer calls of viewer.h: the content and the waiting points, kept in the
// program's composer (composer.h) for the back end that shows or records them.
//
// The content is always kept; marks only while a back end composes with room for them, so a
// headless run without a recording or a plain run keeps none.
#include "viewer.h"

#include <algorithm>

#include "composer.h"
#include "graphics_state.h"

namespace {
ViewState& view() { return programComposer().view; }
// Setters that replace content raise this flag themselves; a new one that forgets to would change
// the state without announcing it.
void changed() { programComposer().viewChanged = true; }

// Panel numbers index the row arrays directly, so this range check is what keeps a caller's number
// inside them; 0 is refused too.
bool validPanel(int panel) { return panel >= 1 && panel <= 4; }
}  // namespace

void viewSetContent(const ViewContent& content) {
    view().content = content;
    // Pending refreshes go with the old content: a flag left set would let refreshStaleRows
    // replace a row just given here. The row source itself stays.
    view().staleRows = {};
    changed();
}

void viewSetRow(int panel, const ViewRow& row) {
    if (!validPanel(panel)) return;
    view().content.rows[static_cast<std::size_t>(panel)] = row;
    // The row given here is newer than any earlier stale mark, so the mark is dropped and the
    // source is not asked to overwrite it.
    view().staleRows[static_cast<std::size_t>(panel)] = false;
    changed();
}

void viewSetRowSource(ViewRowSource source) { view().rowSource = source; }

void viewSetTitle(const std::string& title) {
    if (view().content.title == title) return;
    view().content.title = title;
    changed();
}

// Only flags the row; the source runs later, in refreshStaleRows, so many calls between two
// refreshes cost one call of the source. Without a source the mark is ignored, since nothing could
// refill the row.
void viewRowStale(int panel) {
    if (!validPanel(panel) || !view().rowSource) return;
    view().staleRows[static_cast<std::size_t>(panel)] = true;
    changed();
}

void refreshStaleRows(ViewState& state) {
    for (int panel = 1; panel <= 4; ++panel) {
        bool& stale = state.staleRows[static_cast<std::size_t>(panel)];
        if (!stale) continue;
        // Cleared before the source is called, so that a mark made for this panel while the source
        // runs survives until the next refresh.
        stale = false;
        // A source taken away after the mark leaves the row as it was.
        if (state.rowSource) state.content.rows[static_cast<std::size_t>(panel)] = state.rowSource(panel);
    }
}

// Stores the wish only, negative counts as 0. viewShowsCode reads the layout's own column count,
// so reserving columns does not by itself make it true.
void viewReserveCode(int columns) { programComposer().codeColumns = std::max(0, columns); }

void viewSetCode(const ViewCode& code) {
    Composer& composer = programComposer();
    // An equal code leaves codeChanged alone, so callers may set it repeatedly without announcing
    // a change.
    if (composer.code == code) return;
    composer.code = code;
    composer.codeChanged = true;
}

void viewSetCodeHeading(const ViewItem& heading) {
    Composer& composer = programComposer();
    if (composer.code.heading == heading) return;
    composer.code.heading = heading;
    composer.codeChanged = true;
}

bool viewShowsCode() {
    const Composer& composer = programComposer();
    return composer.open && composer.layout.codeColumns > 0;
}

bool viewShowsLegend() {
    const Composer& composer = programComposer();
    return composer.open && composer.layout.place != StripPlace::none && composer.layout.legend;
}

void viewShowCursor(bool shown) {
    view().cursor = shown;
    changed();
}

bool viewCursorShown() { return view().cursor; }

// A point is a band of one pixel, so both get the same cutting.
void viewMarkWaiting(int x, int y, int colour, bool waiting) { viewMarkWaitingBand(x, y, x, y, colour, waiting); }

// Cut to the active viewport (and the screen), then kept in screen coordinates.
void viewMarkWaitingBand(int x1, int y1, int x2, int y2, int colour, bool waiting) {
    Composer& composer = programComposer();
    if (!composerShowsMarks(composer)) return;
    const GraphicsState& g = graphicsState();
    // The corners may come in either order. With a viewport from 100 to 299 on a 640 wide screen,
    // x of 250 and -5 give 95 to 350, cut to 100 to 299. A band wholly outside comes out inverted:
    // 250 to 260 gives 350 to 299.
    PixelBox box{std::max(g.viewLeft + std::min(x1, x2), g.viewLeft), std::max(g.viewTop + std::min(y1, y2), g.viewTop),
                 std::min({g.viewLeft + std::max(x1, x2), g.viewRight, g.screen.width - 1}),
                 std::min({g.viewTop + std::max(y1, y2), g.viewBottom, g.screen.height - 1})};
    composerMark(composer, box, colour, waiting);
}

namespace {
// The viewport in screen coordinates, cut to the screen, and the box of viewport coordinates
// (x1, y1)-(x2, y2), in either order, in screen coordinates cut to that viewport.
struct ViewportBox {
    PixelBox clip, box;
};
// Returns the clip beside the box because the cut box alone no longer tells which of its edges are
// the caller's and which are the viewport's.
ViewportBox viewportBox(int x1, int y1, int x2, int y2) {
    const GraphicsState& g = graphicsState();
    const PixelBox clip{std::max(g.viewLeft, 0), std::max(g.viewTop, 0), std::min(g.viewRight, g.screen.width - 1),
                        std::min(g.viewBottom, g.screen.height - 1)};
    return {clip,
            {std::max(g.viewLeft + std::min(x1, x2), clip.x1), std::max(g.viewTop + std::min(y1, y2), clip.y1),
             std::min(g.viewLeft + std::max(x1, x2), clip.x2), std::min(g.viewTop + std::max(y1, y2), clip.y2)}};
}
}  // namespace

void viewMarkStep(int x1, int y1, int x2, int y2) {
    Composer& composer = programComposer();
    if (!composerShowsMarks(composer)) return;
    const ViewportBox v = viewportBox(x1, y1, x2, y2);
    composerMarkStep(composer, v.box, v.clip);
}

void viewClearStep() { composerClearStep(programComposer()); }

void viewMarkRing(int x1, int y1, int x2, int y2, int colour) {
    Composer& composer = programComposer();
    if (!composerShowsMarks(composer)) return;
    const ViewportBox v = viewportBox(x1, y1, x2, y2);
    // Keeps the colour within the 16 palette entries before narrowing it to a byte: 17 becomes 1.
    composerMarkRing(composer, v.box, v.clip, static_cast<std::uint8_t>(colour & 15));
}

void viewClearRings() { composerClearRings(programComposer()); }

void viewMarkWalls(int x1, int y1, int x2, int y2) {
    Composer& composer = programComposer();
    if (!composerShowsMarks(composer)) return;
    const GraphicsState& g = graphicsState();
    const PixelBox box{std::max(g.viewLeft + std::min(x1, x2), g.viewLeft),
                       std::max(g.viewTop + std::min(y1, y2), g.viewTop),
                       std::min({g.viewLeft + std::max(x1, x2), g.viewRight, g.screen.width - 1}),
                       std::min({g.viewTop + std::max(y1, y2), g.viewBottom, g.screen.height - 1})};
    composerMarkWalls(composer, g.screen, box);
}

void viewClearMarks() {
    Composer& composer = programComposer();
    if (!composerShowsMarks(composer)) return;
    // Zeroed in place rather than emptied, so the arrays keep their size for later marks.
    std::fill(composer.markCount.begin(), composer.markCount.end(), 0);
    std::fill(composer.wallEdge.begin(), composer.wallEdge.end(), 0);
    composer.stepMarks.clear();
    composer.rings.clear();
    // Marks may have stood anywhere, so the whole screen is reported as changed. Corners are
    // inclusive, hence the -1: 640 x 480 gives (0, 0)-(639, 479).
    boxAdd(composer.markBox, {0, 0, composer.layout.screen.w - 1, composer.layout.screen.h - 1});
}

// True for an open composer even when it shows no marks; viewShowsWaiting answers for those.
bool viewShown() { return programComposer().open; }

bool viewShowsWaiting() { return composerShowsMarks(programComposer()); }

PaletteColour paletteColour(int index) {
    const Rgb& rgb = defaultPalette()[static_cast<std::size_t>(index & 15)];
    return {rgb.r, rgb.g, rgb.b};
}

// Colours 1 to 7 move to their light partners, 4 to 12; black gives 8, and 8 to 15, already in the
// upper half, give 15. Higher numbers wrap first: 20 counts as 4 and gives 12.
int lightVariant(int colour) {
    colour &= 15;
    if (colour >= 1 && colour <= 7) return colour + 8;
    return colour == 0 ? 8 : 15;
}
