// presenter_headless.cpp - the back end without a window: a virtual clock and scripted keys.
//
// Nothing is shown; the screen lives only in the framebuffer (and in the screenshot, if one
// is asked for). Time is virtual: it starts at 0 and moves only when the program waits, so a
// run takes as long as the computer needs, and the same script gives the same run every time.
// A scripted key becomes waiting once the clock has reached its time. When the program waits
// for a key and the script has none left, an Enter (13) is pressed, so a run never hangs.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "key_script.h"
#include "presenter.h"

namespace {

constexpr std::uint8_t enterCode = 13;

class HeadlessPresenter final : public Presenter {
public:
    HeadlessPresenter(std::vector<ScriptedKey> script, KeyBuffer& keys) : script_(std::move(script)), keys_(keys) {
        noteNextKey();
    }

    // Only this, as virtualClock() promises: delayMs does the same itself when it skips the call.
    void present(Framebuffer& screen) override { screen.markClean(); }

    void wait(unsigned ms) override {
        clock_.now += ms;
        deliverDueKeys();
    }

    void poll() override { deliverDueKeys(); }

    void waitForKey() override {
        deliverDueKeys();
        if (keys_.waiting()) return;
        if (next_ == script_.size()) {
            keys_.codes.push_back(enterCode);
            return;
        }
        clock_.now = std::max(clock_.now, script_[next_].time);
        deliverDueKeys();
    }

    std::uint64_t now() override { return clock_.now; }

    VirtualClock* virtualClock() override { return &clock_; }

private:
    void deliverDueKeys() {
        for (; next_ < script_.size() && script_[next_].time <= clock_.now; ++next_) {
            const ScriptedKey& key = script_[next_];
            if (key.isBreak) keys_.breakRequested = true;
            keys_.codes.insert(keys_.codes.end(), key.codes.begin(), key.codes.end());
        }
        noteNextKey();
    }

    void noteNextKey() { clock_.nextKeyDue = next_ < script_.size() ? script_[next_].time : UINT64_MAX; }

    std::vector<ScriptedKey> script_;
    std::size_t next_ = 0;  // the first key not yet pressed
    VirtualClock clock_;
    KeyBuffer& keys_;
};

}  // namespace

std::unique_ptr<Presenter> openHeadlessPresenter(const ScreenOptions& options, KeyBuffer& keys, std::string& error) {
    std::vector<ScriptedKey> script;
    error = parseKeyScript(options.keys, script);
    if (!error.empty()) return nullptr;
    return std::make_unique<HeadlessPresenter>(std::move(script), keys);
}
