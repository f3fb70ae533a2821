// screen_config.h - how the program's screen is set up before graphics opens.
//
// Who calls it: the program's entry (src/app), once, after reading its command line and before
// initgraph: the screen size, the back end (a window or headless), the headless key script,
// the screenshot file. Every check that can fail is made here, before anything is drawn; a
// failure comes back as one line of text, and the caller decides what to do with it.
#pragma once

#include <string>

// How the screen is shown. Chosen once, before initgraph. `window` is the display back end that
// the program links (the unit tests link none, and initgraph then fails with a reason).
enum class Backend { window, headless };

struct ScreenOptions {
    int width = 640;  // logical screen size in pixels
    int height = 480;
    Backend backend = Backend::window;
    bool windowed = false;       // window back end: a window instead of full screen
    std::string keys;            // headless back end: key script, e.g. "0:space 5000:a 9000:break"
    std::string screenshotPath;  // PNG written when the program ends (empty: none)
    bool plain = false;          // show exactly the screen: no status strip, no waiting points
    std::string recordPath;      // animated GIF of what is shown, written at the end (empty: none)
};

constexpr int minScreenWidth = 320, minScreenHeight = 200;
constexpr int maxScreenWidth = 7680, maxScreenHeight = 4320;

// Which setting configureScreen refused, and why (one line, naming the value, not an option).
enum class ScreenSetting { none, size, keys, screenshot, recording };
struct ScreenConfigError {
    ScreenSetting setting = ScreenSetting::none;
    std::string reason;
};

// Checks and stores the options; draws nothing. The screenshot's output is opened here
// (outputOpen, outputs.h: its checks made, its temporary created). On failure nothing is stored
// and the result names the setting that is wrong (bad size, malformed key script, unwritable
// screenshot or recording path). The recording's output is opened here too.
ScreenConfigError configureScreen(const ScreenOptions& options);

// Writes the screenshot now, if one was asked for; the program calls it as it starts waiting
// for its final key. closegraph and the program's abnormal ends write it again only if the
// screen has changed since. A failure is reported on stderr, once.
void writeScreenshot();

// From now on the screenshot that an end writes is the screen as it is now, whatever is drawn
// after it (a run's picture kept while the next scene is drawn, or edited), until
// screenshotFollowsScreen. Its pixels are kept for it unless they are on disk already.
void screenshotKeepsScreen();
// The screenshot is the screen as it is at the end again, and nothing kept is written.
void screenshotFollowsScreen();

// Whether an output that was asked for (the screenshot) could not be written; the caller
// decides the exit code.
bool outputFailed();
