#include "layout.h"

#include "console_keys.h"
#include "fills.h"
#include "graph.h"
#include "key_help.h"
#include "panel_status.h"
#include "pixel_access.h"
#include "scene.h"

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the panel table and the screen measures, named program-wide
std::array<Panel, 5> panels;
std::int16_t maxX, maxY;
std::int16_t midX, midY;
std::int16_t originX, originY;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

namespace {

Panel makePanel(int x1, int y1, int x2, int y2, const FillEntry& fill) {
    return Panel{static_cast<std::int16_t>(x1),
                 static_cast<std::int16_t>(y1),
                 static_cast<std::int16_t>(x2),
                 static_cast<std::int16_t>(y2),
                 std::string(fill.caption).substr(0, maxTitleLength),
                 fill.colour};
}

std::int16_t halfWidth(int screenMaxX) { return static_cast<std::int16_t>(screenMaxX / 2 - 4); }
std::int16_t halfHeight(int screenMaxY, int blankHeight) {
    return static_cast<std::int16_t>(screenMaxY / 2 - blankHeight);
}

// The quarters are not mirror images: the right ones are 4 pixels wider and the lower ones
// 2 pixels taller than their neighbours.
std::array<Panel, 5> panelTableOf(int screenMaxX, int screenMaxY, int halfX, int halfY) {
    std::array<Panel, 5> table;
    const int right = screenMaxX - 2 - halfX, bottom = screenMaxY - 2 - halfY;
    // Each panel's caption and colour are its fill's (fillTable).
    table[1] = makePanel(2, 10, halfX - 2, halfY + 8, fillOfPanel(1));
    table[2] = makePanel(right, 10, screenMaxX - 2, halfY + 8, fillOfPanel(2));
    table[3] = makePanel(2, bottom, halfX - 2, screenMaxY - 2, fillOfPanel(3));
    table[4] = makePanel(right, bottom, screenMaxX - 2, screenMaxY - 2, fillOfPanel(4));
    return table;
}

// Frame, title and figure in viewport coordinates. The frame lies on the viewport's left and
// top edges and 4 pixels in from its right and bottom edges.
void drawPanel(const Panel& panel) {
    activatePanel(panel);
    const int width = panel.x2 - panel.x1, height = panel.y2 - panel.y1;
    rectangle(0, 0, width - 4, height - 4);
    outtextxy(width / 2, lineThickness, panel.title.c_str());
    drawScene(panel);  // the figure unless --scene chose another
}

}  // namespace

namespace {
void drawLayout() {
    setbkcolor(0);
    cleardevice();
    maxX = static_cast<std::int16_t>(getmaxx());
    maxY = static_cast<std::int16_t>(getmaxy());
    setcolor(15);
    rectangle(originX, originY, maxX, maxY);  // still 1 pixel thick: the thick style comes next
    midX = halfWidth(maxX);
    midY = halfHeight(maxY, textheight(" "));
    settextjustify(CENTER_TEXT, TOP_TEXT);
    setlinestyle(0, 0, 3);
    outtextxy(midX + 1, 2, mainTitle);
    panels = panelTableOf(maxX, maxY, midX, midY);
    for (int i = 1; i <= 4; ++i) drawPanel(panels[i]);
}
}  // namespace

void setupScreen() {
    // The viewer's words first: the window or the recording lays its strip out as graphics opens.
    viewBeginWords(mainTitle, keyHelp(paceConsole()));
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, driverDirectory);  // outcome not examined: setbkcolor ends a failed run
    drawLayout();
}

// The state that initgraph leaves and drawLayout relies on: the whole screen the viewport, the
// thin line style, text from the left.
void redrawScreen() {
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setlinestyle(0, 0, 1);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    drawLayout();
}

std::array<Panel, 5> panelTableFor(int screenMaxX, int screenMaxY, int blankHeight) {
    return panelTableOf(screenMaxX, screenMaxY, halfWidth(screenMaxX), halfHeight(screenMaxY, blankHeight));
}

void activatePanel(const Panel& panel) {
    setcolor(panel.colour);
    fillColour = panel.colour;
    setviewport(panel.x1, panel.y1, panel.x2, panel.y2, 1);
    LineSettingsType settings{};
    getlinesettings(settings);
    lineThickness = static_cast<std::int16_t>(settings.thickness);
}
