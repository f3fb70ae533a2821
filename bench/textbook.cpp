// textbook.cpp - the textbook fills' panels: a copy of the laid-out screen per panel, the check
// that a textbook fill paints what ours paints in the order ours paints it, and the runs.
//
// Our order comes from the program's own trace (trace.h): one untimed run of our fill with a
// trace open into a file, whose rows are its paints in painting order.
#include "textbook.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "fill_bench.h"
#include "framebuffer.h"
#include "pixel_access.h"
#include "stacks.h"
#include "trace.h"

namespace {
template <class Paint>
struct DeepCall {
    const Canvas* canvas;
    Point seed;
    Paint paint;
};

template <class Paint>
void recursiveBody(void* arg) {
    auto& call = *static_cast<DeepCall<Paint>*>(arg);
    textbookRecursiveFrom(*call.canvas, call.seed.x, call.seed.y, call.paint);
}

template <class Paint>
void spansBody(void* arg) {
    auto& call = *static_cast<DeepCall<Paint>*>(arg);
    textbookSpansFrom(*call.canvas, call.seed.x, call.seed.y, call.paint);
}

// The recording the check makes of a textbook fill's paints.
struct Recorder {
    std::vector<TextbookPaint>* paints;
    void operator()(int x, int y) const { paints->push_back({x, y, y, y}); }
    void operator()(int x, int y, int top, int bottom) const { paints->push_back({x, y, top, bottom}); }
};

// Runs the panel's textbook fill once, reporting each paint to `paint`.
template <class Paint>
bool runTextbookWith(TextbookPanel& t, Paint paint) {
    const FillFunction fill = fillOfPanel(t.panel).fill;
    if (fill == fillByQueue) textbookQueueFill(t.canvas, t.seed, t.store, paint);
    else if (fill == fillByStack) textbookStackFill(t.canvas, t.seed, t.store, paint);
    else {
        DeepCall<Paint> call{&t.canvas, t.seed, paint};
        return runOnStack(t.stackBytes, fill == fillRecursive ? recursiveBody<Paint> : spansBody<Paint>, &call);
    }
    return true;
}

// "x,y" of a pixel row or "x,y,top,bottom" of a span row: the fields 2 to 5 of a trace row.
bool parseTraceRow(const std::string& row, TextbookPaint& paint) {
    std::array<std::string, 8> fields;
    std::istringstream in(row);
    for (std::string& field : fields)
        if (!std::getline(in, field, ',')) return false;
    try {
        paint.x = std::stoi(fields[2]);
        paint.y = std::stoi(fields[3]);
        paint.top = fields[4].empty() ? paint.y : std::stoi(fields[4]);
        paint.bottom = fields[5].empty() ? paint.y : std::stoi(fields[5]);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Our fill's paints in painting order, from its trace; "" or why they cannot be had.
std::string oursInOrder(const PanelRegion& region, std::vector<TextbookPaint>& paints) {
    const std::string path = "/dev/shm/festo_bench_order_" + std::to_string(::getpid()) + ".csv";
    if (std::string reason = traceOpen(path); !reason.empty()) return "the order of our fill: " + reason;
    runFillAsTheProgramDoes(region.panel, region.seed);
    traceClose();
    restorePanel(region);
    std::ifstream in(path);
    std::string row;
    std::getline(in, row);  // the header
    while (std::getline(in, row)) {
        TextbookPaint paint{};
        if (!parseTraceRow(row, paint)) return "the order of our fill: a trace row reads " + row;
        paints.push_back(paint);
    }
    ::unlink(path.c_str());
    return "";
}

// The pixels of the textbook's copy of the panel that differ from the screen before the fill.
std::vector<PixelChange> changedPixels(const TextbookPanel& t, const std::vector<std::uint8_t>& before,
                                       const ViewPortType& view, int screenWidth) {
    std::vector<PixelChange> changes;
    for (int y = 0; y <= view.bottom - view.top; ++y)
        for (int x = 0; x <= view.right - view.left; ++x) {
            const std::uint8_t old =
                before[static_cast<std::size_t>(view.top + y) * static_cast<std::size_t>(screenWidth) +
                       static_cast<std::size_t>(view.left + x)];
            if (t.canvas.at(x, y) != old)
                changes.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), old});
        }
    return changes;
}

std::string describe(const char* who, const TextbookPaint& p) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (%d, %d, rows %d to %d)", who, p.x, p.y, p.top, p.bottom);
    return text;
}

// Why the textbook fill and ours disagree, or "".
std::string check(TextbookPanel& t, const PanelRegion& region, int screenWidth) {
    const char* name = fillOfPanel(t.panel).name;
    std::vector<TextbookPaint> ours, textbook;
    if (std::string reason = oursInOrder(region, ours); !reason.empty()) return reason;
    if (!runTextbookWith(t, Recorder{&textbook})) return std::string("no stack for the textbook ") + name;
    const std::vector<PixelChange> changed = changedPixels(t, screenSnapshot(), region.view, screenWidth);
    restoreTextbook(t, region);
    if (changed != region.painted)
        return std::string("the textbook ") + name + " changed " + std::to_string(changed.size()) + " pixels, ours " +
               std::to_string(region.painted.size());
    std::size_t i = 0;
    while (i < ours.size() && i < textbook.size() && ours[i] == textbook[i]) ++i;
    if (i == ours.size() && i == textbook.size()) return "";
    const std::string first = i < ours.size() ? describe("ours", ours[i]) : describe("the textbook's", textbook[i]);
    return std::string("the textbook ") + name + " paints in another order: paint " + std::to_string(i) + " differs, " +
           first;
}

std::optional<ScreenSize> copiedSize;
std::array<std::optional<TextbookPanel>, 5> panelsCopied;
}  // namespace

TextbookPanel& prepareTextbook(ScreenSize size, const PanelRegion& region) {
    if (copiedSize != size) {
        for (auto& p : panelsCopied) p.reset();
        copiedSize = size;
    }
    auto& slot = panelsCopied.at(static_cast<std::size_t>(region.panel));
    if (slot) return *slot;
    slot.emplace();
    TextbookPanel& t = *slot;
    t.panel = region.panel;
    t.seed = region.seed;
    const std::size_t pitch = framebufferPitch(size.width);
    t.pixels.assign(pitch * static_cast<std::size_t>(size.height), 0);
    const std::vector<std::uint8_t>& screen = screenSnapshot();
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            t.pixels[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)] =
                screen[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) +
                       static_cast<std::size_t>(x)];
    t.canvas.origin = t.pixels.data() + static_cast<std::size_t>(region.view.top) * pitch +
                      static_cast<std::size_t>(region.view.left);
    t.canvas.pitch = static_cast<std::ptrdiff_t>(pitch);
    t.canvas.colour = static_cast<std::uint8_t>(fillColour);
    t.canvas.thickness = lineThickness;
    // A level per painted pixel at most, each well under this.
    constexpr std::size_t bytesPerLevel = 256;
    t.stackBytes = (region.painted.size() + 16) * bytesPerLevel;
    t.problem = check(t, region, size.width);
    return t;
}

bool runTextbook(TextbookPanel& t) { return runTextbookWith(t, noPaint); }

void restoreTextbook(TextbookPanel& t, const PanelRegion& region) {
    for (const PixelChange& p : region.painted) t.canvas.at(p.x, p.y) = p.before;
}
