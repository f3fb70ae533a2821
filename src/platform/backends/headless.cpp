// headless.cpp - the back end without a window: a virtual clock and scripted keys.
//
// Nothing is shown; the screen lives only in the framebuffer (and in the screenshot, if one
// is asked for). With a recording (--record), each present, wait and key wait hands the frame
// step (frame_step.h) the screen to compose and record at the virtual clock's time; without one
// nothing is composed. Time is virtual (in microseconds): it starts at 0 and moves only when the program waits, so a
// run takes as long as the computer needs, and the same script gives the same run every time.
// A scripted key becomes waiting once the clock has reached its time. When the program waits
// for a key and the script has none left, an Enter (13) is pressed, so a run never hangs.
// Pointer events in the script wait in their own queue from their time on, like keys.
// SIGINT, SIGTERM and SIGHUP are break requests, seen at the next wait, poll or key read.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "composer.h"
#include "frame_step.h"
#include "key_script.h"
#include "presenter.h"
#include "process.h"

namespace {

constexpr std::uint8_t enterCode = 13;

class HeadlessPresenter final : public Presenter {
public:
    HeadlessPresenter(std::vector<ScriptedKey> script, KeyBuffer& keys) : script_(std::move(script)), keys_(keys) {
        noteNextKey();
    }

    // Composed only for a recording, which takes the screen's changed box (composeCanvas marks
    // the screen clean). Otherwise nothing is shown; while the composer is open the changed box
    // is left for whoever composes. delayUs marks it clean itself when it skips the call
    // (virtualClock).
    void present(Framebuffer& screen) override {
        shown_ = &screen;
        frameRecordOnly(programComposer(), screen, clock_.now);
        if (!programComposer().open) screen.markClean();
    }

    // The clock stops at its end rather than wrap: time never goes backwards. What changed
    // without a present (the strip, the marks) is recorded as the wait begins.
    void wait(std::uint64_t us) override {
        record();
        clock_.now = us > UINT64_MAX - clock_.now ? UINT64_MAX : clock_.now + us;
        deliverDueKeys();
    }

    void poll() override { deliverDueKeys(); }

    void waitForKey() override {
        waitUntil([this] { return keys_.waiting(); });
    }
    void waitForInput() override {
        waitUntil([this] { return keys_.waiting() || !keys_.pointer.empty(); });
    }

    std::uint64_t now() override { return clock_.now; }

    VirtualClock* virtualClock() override { return &clock_; }

private:
    // Moves the clock on to the script's next entries until `ready` (the entries in between,
    // pointer events while a key is awaited, wait in their queues); with the script at its
    // end, presses Enter.
    template <typename Ready>
    void waitUntil(Ready ready) {
        record();
        deliverDueKeys();
        while (!ready()) {
            if (next_ == script_.size()) {
                keyBufferPush(keys_, enterCode);
                return;
            }
            clock_.now = std::max(clock_.now, microseconds(script_[next_].time));
            deliverDueKeys();
        }
    }

    // A signal (SIGINT, SIGTERM, SIGHUP) is a break request, as in the window.
    void deliverDueKeys() {
        if (breakSignalled()) keys_.breakRequested = true;
        for (; next_ < script_.size() && microseconds(script_[next_].time) <= clock_.now; ++next_) {
            const ScriptedKey& key = script_[next_];
            if (key.isBreak) keys_.breakRequested = true;
            if (!key.codes.empty()) keyBufferPush(keys_, key.codes.back(), key.codes.size() == 2);
            for (const PointerEvent& event : key.pointer) pointerPush(keys_, event);
        }
        noteNextKey();
    }

    void noteNextKey() { clock_.nextKeyDue = next_ < script_.size() ? microseconds(script_[next_].time) : UINT64_MAX; }

    void record() {
        if (shown_) frameRecordOnly(programComposer(), *shown_, clock_.now);
    }

    Framebuffer* shown_ = nullptr;  // the screen of the last present
    std::vector<ScriptedKey> script_;
    std::size_t next_ = 0;                                                     // the first key not yet pressed
    static std::uint64_t microseconds(std::uint64_t ms) { return ms * 1000; }  // ms <= maxKeyTimeMs

    VirtualClock clock_;  // microseconds
    KeyBuffer& keys_;
};

}  // namespace

std::unique_ptr<Presenter> openHeadlessPresenter(const ScreenOptions& options, KeyBuffer& keys, std::string& error) {
    std::vector<ScriptedKey> script;
    error = parseKeyScript(options.keys, script);
    if (!error.empty()) return nullptr;
    return std::make_unique<HeadlessPresenter>(std::move(script), keys);
}
