// web.cpp - the browser page's back end: the canvas of the page, the page's clock and keys.
//
// Compiled by emscripten only (cmake/web.cmake), linked into the page's program and registered
// as its display back end; web/page.js is the page's side (the canvas on the page, the key and
// mouse events, the state attribute, the downloads). The program runs on the page's main thread
// under Asyncify: every wait hands the browser its turn and comes back where it was.
//
//   - The canvas element holds the composed canvas one pixel for one (composer.h; with --plain
//     the screen alone), laid out as a window is for the page's size; CSS scales it with
//     square pixels (page.js). At most one picture in every third display frame, and while
//     paced one in every fifth, fewer on a large canvas (pacedPictureMsPerMegapixel): present()
//     has the frame step (frame_step.h) compose and title a picture only when that time has
//     passed since the last one; otherwise the next wait, poll or present
//     after it shows it.
//   - Waits keep absolute deadlines, as the window's do. A wait whose deadline is less than a
//     paced picture's time away does not sleep: the schedule runs up to that far
//     ahead, and a later wait sleeps on a timer for all of them, so the steps due and their one
//     picture are a single task of the browser's. So no wait shorter than the browser's timer
//     clamp (nested timers come no sooner than 4 ms) costs a timer turn, and a paced run wakes
//     about as often as it shows pictures. Work that has not given the browser its turn for
//     yieldEveryMs does so (a timer of 0) at the next wait or poll, so that a run at full speed
//     still shows frames and takes keys. Key waits sleep until an event arrives.
//   - The clock (now) is the page's schedule, as the headless back end's virtual clock is: it
//     moves by the waits as they are asked for (the page sleeps to their deadlines, so it keeps
//     real time while the page keeps up) and by the time spent awaiting a key or the mouse. So
//     a run's trace and stats are those of the same run headless.
//   - Keys come from the page's key events with the window's rules (page.js turns them into
//     characters, named keys and breaks): a held key's repeats are dropped there; Ctrl+C and
//     Ctrl+Break are break requests; F11 is the browser's full screen and still gives its code.
//   - The mouse: pointer events at the canvas pixel under the pointer, less where the screen
//     starts in the canvas; over the strip, a point just off the screen.
//   - The canvas's data-state attribute says where the run is: the program's phase (viewer.h)
//     as it changes; page.js sets ended:CODE at the end.
//   - The program's words for the page (page_words.h) go to page.js as they come: the features
//     its controls may use, the option words of the run's setup (for the page's address). The
//     narration's newest line is kept here and handed over with the pictures, so that a run at
//     full speed makes no call into the page at every step.
//   - What is pointed at (pageSetPointTarget) is told to the page in canvas pixels with the next
//     picture, and again after a new layout; the page shows the canvas at least so large.
//   - The canvas is laid out again for the room when the page's size or orientation changes
//     (page.js tells it), between two pictures; the plain view's canvas is the screen alone and
//     stays.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "composer.h"
#include "frame_step.h"
#include "key_codes.h"
#include "page_words.h"
#include "pointer.h"
#include "presenter.h"
#include "process.h"

// clang-format off
EM_JS(void, festoCanvasOpen, (int width, int height), { globalThis.festoPage.canvasOpen(width, height); });
EM_JS(void, festoCanvasDraw, (const std::uint8_t* rgba, int x, int y, int w, int h), {
    globalThis.festoPage.canvasDraw(HEAPU8.subarray(rgba, rgba + w * h * 4), x, y, w, h);
});
EM_JS(int, festoPageWidth, (), { return globalThis.festoPage.roomWidth(); });
EM_JS(int, festoPageHeight, (), { return globalThis.festoPage.roomHeight(); });
EM_JS(void, festoSetState, (const char* state), { globalThis.festoPage.setState(UTF8ToString(state)); });
EM_JS(void, festoSetFeature, (const char* name), { globalThis.festoPage.setFeature(UTF8ToString(name), true); });
EM_JS(void, festoSetOption, (const char* word), { globalThis.festoPage.setOption(UTF8ToString(word)); });
EM_JS(void, festoSetPointTarget, (double canvasPixels), { globalThis.festoPage.setPointTarget(canvasPixels); });
EM_JS(void, festoNarrate, (const char* line), { globalThis.festoPage.narrate(UTF8ToString(line)); });
// Whether the page's room changed since the last call (its size or orientation).
EM_JS(int, festoRoomChanged, (), { return globalThis.festoPage.takeRoomChange() ? 1 : 0; });
EM_JS(void, festoCanvasResize, (int width, int height), { globalThis.festoPage.canvasResize(width, height); });
EM_JS(void, festoSetTitle, (const char* title), { document.title = UTF8ToString(title); });
// The next input event as text ("c97", "kup", "b", "p1,1,20,30,0"), or null when none waits.
EM_JS(char*, festoTakeInput, (), {
    const event = globalThis.festoPage.takeInput();
    return event === null ? 0 : allocateUTF8(event);
});
EM_JS(int, festoInputWaiting, (), { return globalThis.festoPage.inputWaiting() ? 1 : 0; });
EM_ASYNC_JS(void, festoSleepUntilInput, (int ms), { await globalThis.festoPage.inputOrTimeout(ms); });
// clang-format on

namespace {

// The narration's newest line, until the next picture hands it to the page.
struct PageNarration {
    std::string line;
    bool told = true;
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the program's words reach it without a presenter
PageNarration pageNarration;

void tellNarration() {
    if (pageNarration.told) return;
    pageNarration.told = true;
    festoNarrate(pageNarration.line.c_str());
}

// The side of what is pointed at, in screen pixels (0: none), until a picture tells the page its
// size in the canvas laid out then.
struct PagePointTarget {
    int screenPixels = 0;
    bool told = true;
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the program's words reach it without a presenter
PagePointTarget pagePointTarget;

constexpr double frameMs = 1000.0 / 60;
// The least time between two pictures: every third frame of a 60 Hz display. Each picture costs
// the browser a frame of its own, which with the canvas's upload is most of the page's work
// when paced (measured in headless Chromium: at 1920x1080, 7.5 % of the main thread at 30
// pictures a second, 5.2 % at 20); 20 a second still show every step's progress.
constexpr double pictureEveryMs = 3 * frameMs * 0.9;
// Paced, each picture costs the browser about 1.5 ms a million canvas pixels on its main thread
// (handing the canvas to its compositor: Chromium 156, headless, whatever part of the canvas
// changed), so a large canvas shows fewer pictures while the waits pace the run: at most one in
// pacedPictureMsPerMegapixel a million pixels (1920x1080 with the strip: about 6 a second), and
// at most one in every fifth frame on any canvas, which also spaces the waits' sleeps (measured
// there: 640x480 from 3.7-5.0 % of the main thread to 2.2 %, with race from 4.8-6.0 % to 3.4 %).
// Unpaced (at full speed) the pictures keep pictureEveryMs.
constexpr double pacedPictureMsPerMegapixel = 70;
constexpr double pacedPictureLeastMs = 5 * frameMs * 0.9;
// Longest stretch of work without a turn for the browser: a frame and a half.
constexpr double yieldEveryMs = 25;
// Longest gap between a wait's deadline and the next wait that still continues its schedule.
constexpr double scheduleSlackMs = 5;

class WebPresenter final : public Presenter, FrameShow {
public:
    WebPresenter(const ScreenOptions& options, KeyBuffer& keys);
    ~WebPresenter() override { composerClose(composer_); }
    WebPresenter(const WebPresenter&) = delete;
    WebPresenter& operator=(const WebPresenter&) = delete;

    void present(Framebuffer& screen) override;
    void wait(std::uint64_t us) override;
    void poll() override;
    void waitForKey() override;
    void waitForInput() override;
    std::uint64_t now() override { return clockUs_; }

private:
    static std::uint64_t us(double ms) { return static_cast<std::uint64_t>(std::max(0.0, ms) * 1000); }
    bool pictureDue(double at, double every = pictureEveryMs) const { return frame_.dueAfter(us(at), us(every)); }
    void showPicture(double at) {
        followRoom();
        frame_.picture(us(at), now());
    }
    CanvasLayout roomLayout() const;
    void useLayout(const CanvasLayout& layout);
    void followRoom();
    void showCanvas(const CanvasChange& change) override;
    void showTitle(const std::string& title) override { festoSetTitle(title.c_str()); }
    void draw(const PixelBox& box);
    void updateState();
    void tellPointTarget();
    void sleepMs(double ms);
    void yieldIfDue();
    void takeInput();
    void handle(std::string_view event);
    void handlePointer(std::string_view fields);
    template <typename Ready>
    void waitUntil(Ready ready);

    KeyBuffer& keys_;
    Composer& composer_ = programComposer();
    FrameStep frame_{composer_, *this};  // paces, composes, titles the pictures
    int width_, height_;
    bool plain_;
    std::uint64_t clockUs_ = 0;  // the page's clock: its waits, and the time spent awaiting input
    double pacedPictureEveryMs_ = pictureEveryMs;
    double lastYieldAt_ = emscripten_get_now();
    double lastDeadline_ = 0;
    double presentStartedAt_ = 0;
    bool justPresented_ = false;
    std::string state_;
    std::array<std::array<std::uint8_t, 4>, 16> colours_{};
    std::vector<std::uint8_t> rgba_;
};

WebPresenter::WebPresenter(const ScreenOptions& options, KeyBuffer& keys)
    : keys_(keys), width_(options.width), height_(options.height), plain_(options.plain) {
    const CanvasLayout layout = roomLayout();
    composerOpen(composer_, width_, height_, layout);
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const Rgb& c = defaultPalette()[i];
        colours_[i] = {c.r, c.g, c.b, 255};
    }
    useLayout(layout);
    festoRoomChanged();  // the room it was opened for is the page's now
    festoCanvasOpen(layout.width, layout.height);
    updateState();
}

// As a window lays it out: the canvas at a whole scale when it fits the page, glyphs of the
// font's own size at least. Laid out as full screen is, a large screen on a small page would
// take glyphs many times the font's size, and a canvas many times the screen's.
CanvasLayout WebPresenter::roomLayout() const {
    return plain_ ? plainLayout(width_, height_)
                  : chooseLayout(width_, height_, {festoPageWidth(), festoPageHeight()}, true, 8);
}

void WebPresenter::useLayout(const CanvasLayout& layout) {
    const double megapixels = static_cast<double>(layout.width) * layout.height / 1e6;
    pacedPictureEveryMs_ = std::max(pacedPictureLeastMs, megapixels * pacedPictureMsPerMegapixel);
}

// The page's room changed: the canvas laid out for the new one, where that is another layout,
// and the next picture draws it whole (the screen, its marks, the strip and the pane as they are).
void WebPresenter::followRoom() {
    if (!festoRoomChanged() || plain_) return;
    const CanvasLayout layout = roomLayout();
    if (layout == composer_.layout) return;
    composerRelayout(composer_, layout);
    useLayout(layout);
    festoCanvasResize(layout.width, layout.height);
    pagePointTarget.told = pagePointTarget.screenPixels == 0;
}

void WebPresenter::present(Framebuffer& screen) {
    presentStartedAt_ = emscripten_get_now();
    justPresented_ = true;
    frame_.present(screen, us(presentStartedAt_));
    if (pictureDue(presentStartedAt_)) showPicture(presentStartedAt_);
}

// Draws what the frame step composed.
void WebPresenter::showCanvas(const CanvasChange& change) {
    // The screen's parts apart: in a race the box around the four panels' steps covers most of
    // the screen, and converting and uploading it whole was most of a paced picture's cost.
    for (const PixelBox& box : change.screenParts) draw(box);
    for (const PixelBox& box : {change.strip, change.code})
        if (!box.empty()) draw(box);
    updateState();
}

// The canvas box as RGBA into the page's canvas.
void WebPresenter::draw(const PixelBox& box) {
    const Framebuffer& canvas = composer_.canvas;
    const int x1 = std::max(box.x1, 0), y1 = std::max(box.y1, 0);
    const int x2 = std::min(box.x2, canvas.width - 1), y2 = std::min(box.y2, canvas.height - 1);
    if (x2 < x1 || y2 < y1) return;
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    rgba_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::uint8_t* out = rgba_.data();
    for (int y = y1; y <= y2; ++y) {
        const std::uint8_t* row = canvas.pixels.data() + static_cast<std::size_t>(y) * canvas.pitch;
        for (int x = x1; x <= x2; ++x, out += 4) std::copy_n(colours_[row[x] & 15].data(), 4, out);
    }
    festoCanvasDraw(rgba_.data(), x1, y1, w, h);
}

// The phase and the title, told to the page when they change.
void WebPresenter::updateState() {
    tellNarration();
    tellPointTarget();
    if (composer_.view.content.phase != state_) {
        state_ = composer_.view.content.phase;
        festoSetState(state_.c_str());
    }
    frame_.showTitle();
}

// The side of what is pointed at as the canvas shows the screen now.
void WebPresenter::tellPointTarget() {
    if (pagePointTarget.told) return;
    pagePointTarget.told = true;
    const CanvasLayout& layout = composer_.layout;
    festoSetPointTarget(static_cast<double>(pagePointTarget.screenPixels) * layout.screen.w / std::max(1, width_));
}

// Hands the browser its turn for `ms` (a timer), then takes what input came meanwhile.
void WebPresenter::sleepMs(double ms) {
    FrameStep::beforeWait();
    emscripten_sleep(static_cast<unsigned>(std::max(0.0, ms)));
    lastYieldAt_ = emscripten_get_now();
    takeInput();
}

void WebPresenter::yieldIfDue() {
    if (emscripten_get_now() - lastYieldAt_ >= yieldEveryMs) sleepMs(0);
}

void WebPresenter::poll() {
    justPresented_ = false;
    const double at = emscripten_get_now();
    if (pictureDue(at)) showPicture(at);
    yieldIfDue();
    takeInput();
}

// A wait right after a present counts from the start of that present; one that starts before
// the previous deadline, or within a moment after it, continues that schedule.
void WebPresenter::wait(std::uint64_t us) {
    const double at = emscripten_get_now();
    double start = justPresented_ ? presentStartedAt_ : at;
    // Ahead of the schedule (the waits too short to sleep), it goes on from its last deadline.
    if (start < lastDeadline_ || start - lastDeadline_ <= scheduleSlackMs) start = lastDeadline_;
    const double deadline = start + static_cast<double>(us) / 1000.0;
    clockUs_ = us > UINT64_MAX - clockUs_ ? UINT64_MAX : clockUs_ + us;
    lastDeadline_ = deadline;
    justPresented_ = false;
    for (;;) {
        const double nowMs = emscripten_get_now();
        if (pictureDue(nowMs, pacedPictureEveryMs_)) showPicture(nowMs);
        const double left = deadline - emscripten_get_now();
        if (left < pacedPictureEveryMs_) break;
        sleepMs(left);
    }
    yieldIfDue();
    takeInput();
}

// Sleeps until an input event arrives (or the waiting picture's frame comes) until ready().
template <typename Ready>
void WebPresenter::waitUntil(Ready ready) {
    justPresented_ = false;
    const double began = emscripten_get_now();
    if (frame_.pending()) showPicture(emscripten_get_now());
    takeInput();
    while (!ready()) {
        const bool waiting = frame_.pending();
        FrameStep::beforeWait();
        festoSleepUntilInput(waiting ? static_cast<int>(frameMs) : 1000);
        lastYieldAt_ = emscripten_get_now();
        takeInput();
        followRoom();
        if (pictureDue(emscripten_get_now())) showPicture(emscripten_get_now());
    }
    clockUs_ += static_cast<std::uint64_t>((emscripten_get_now() - began) * 1000);
    updateState();
}

void WebPresenter::waitForKey() {
    waitUntil([this] { return keys_.waiting(); });
}

void WebPresenter::waitForInput() {
    waitUntil([this] { return keys_.waiting() || !keys_.pointer.empty(); });
}

void WebPresenter::takeInput() {
    if (!festoInputWaiting()) return;
    while (char* event = festoTakeInput()) {
        handle(event);
        std::free(event);
    }
    if (breakSignalled()) keys_.breakRequested = true;
}

// "c<code>": a character (code page 437) or a control code; "k<name>": a named key (key_codes.h);
// "b": a break request; "p...": a pointer event.
void WebPresenter::handle(std::string_view event) {
    if (event.empty()) return;
    const std::string_view rest = event.substr(1);
    switch (event[0]) {
        case 'c': {
            const int code = std::atoi(std::string(rest).c_str());
            if (code > 0 && code < 256) keyBufferPush(keys_, static_cast<std::uint8_t>(code));
            break;
        }
        case 'k':
            if (const PcKey* key = findPcKey(rest)) keyBufferPush(keys_, key->code, key->extended);
            break;
        case 'b': keys_.breakRequested = true; break;
        case 'p': handlePointer(rest); break;
        default: break;
    }
}

// "<action>,<button>,<x>,<y>,<shift>": action 0 press, 1 release, 2 move; x and y in canvas
// pixels.
void WebPresenter::handlePointer(std::string_view fields) {
    std::array<int, 5> values{};
    std::size_t at = 0;
    for (int& value : values) {
        const std::size_t comma = std::min(fields.find(',', at), fields.size());
        value = std::atoi(std::string(fields.substr(at, comma - at)).c_str());
        at = std::min(comma + 1, fields.size());
    }
    PointerEvent event;
    event.action = values[0] == 0   ? PointerAction::press
                   : values[0] == 1 ? PointerAction::release
                                    : PointerAction::move;
    if (event.action != PointerAction::move && (values[1] < 1 || values[1] > 3)) return;
    event.button = event.action == PointerAction::move ? 0 : values[1];
    const PixelRect& screen = composer_.layout.screen;
    event.x = std::clamp(values[2] - screen.x, -1, width_);
    event.y = std::clamp(values[3] - screen.y, -1, height_);
    event.shift = values[4] != 0;
    pointerPush(keys_, event);
}

std::unique_ptr<Presenter> openWebPresenter(const ScreenOptions& options, KeyBuffer& keys, std::string& /*error*/) {
    return std::make_unique<WebPresenter>(options, keys);
}

const bool registered = registerDisplayBackend("web", openWebPresenter);
// The page's files start with emscripten's umask, which masks every permission: an output would
// be made with none (and could not be started over). The usual one instead.
const bool usualUmask = (umask(022), true);
}  // namespace

void pageOfferFeatures(const std::vector<std::string>& names) {
    for (const std::string& name : names) festoSetFeature(name.c_str());
}

void pageNarrate(const std::string& line) {
    if (line == pageNarration.line) return;
    pageNarration.line = line;
    pageNarration.told = false;
}

void pageSetOptions(const std::vector<std::string>& words) {
    for (const std::string& word : words) festoSetOption(word.c_str());
}

void pageSetPointTarget(int screenPixels) {
    if (screenPixels == pagePointTarget.screenPixels) return;
    pagePointTarget.screenPixels = std::max(0, screenPixels);
    pagePointTarget.told = false;
}

bool pageHostsRun() { return true; }
