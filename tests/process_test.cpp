// The process set-up of startProgram: signals that become break requests, and memory that runs
// out as a runtime error. Each case runs in a child process (a death test), which startProgram
// changes for good.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <new>
#include <vector>

#include "clock.h"
#include "graph.h"
#include "keyboard.h"
#include "program_end.h"
#include "program_start.h"
#include "screen_config.h"

namespace {

void openHeadless(const char* keys = "") {
    ScreenOptions options;
    options.width = 320;
    options.height = 200;
    options.backend = Backend::headless;
    options.keys = keys;
    if (!configureScreen(options).reason.empty()) std::_Exit(90);
    int driver = 0, mode = 0;
    initgraph(driver, mode, "");
}

using ProcessDeathTest = ::testing::Test;

// Each signal, headless: a break request at the next key read, exit 255, nothing said.
TEST_F(ProcessDeathTest, SignalsAreBreakRequestsHeadless) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                startProgram();
                openHeadless();
                std::raise(number);
                if (!keyPressed()) std::_Exit(91);  // the request waits at once
                readKey();
                std::_Exit(92);
            },
            ::testing::ExitedWithCode(exitBreak), "^$")
            << "signal " << number;
    }
}

// The fills' quiet wait (delayUsQuietly) moves the virtual clock itself only while nothing can
// happen during the wait. A signal that comes after the quiet waits have begun ends them, and
// the next key read takes the break; the first wait looks.
TEST_F(ProcessDeathTest, QuietWaitsEndAtASignal) {
    EXPECT_EXIT(
        {
            startProgram();
            openHeadless();
            if (delayUsQuietly(1000)) std::_Exit(91);  // nobody has looked yet
            delayUs(1000);
            if (!delayUsQuietly(1000) || !delayUsQuietly(1000)) std::_Exit(92);
            std::raise(SIGTERM);
            if (delayUsQuietly(1000)) std::_Exit(93);
            delayUs(1000);
            if (delayUsQuietly(1000)) std::_Exit(94);
            readKey();
            std::_Exit(95);
        },
        ::testing::ExitedWithCode(exitBreak), "^$");
}

// A scripted key: the waits are quiet up to its time, not across it, nor while it waits; once
// it is read they are quiet again, and the clock has moved by exactly the waits.
TEST_F(ProcessDeathTest, QuietWaitsStopAtAKeysTime) {
    EXPECT_EXIT(
        {
            openHeadless("5:x");
            delayUs(1000);  // the clock at 1 ms
            for (int i = 0; i < 3; ++i)
                if (!delayUsQuietly(1000)) std::_Exit(91);  // 2, 3, 4 ms
            if (delayUsQuietly(1000)) std::_Exit(92);       // it would reach the key's 5 ms
            delayUs(1000);                                  // 5 ms: the key is delivered
            if (!keyPressed() || delayUsQuietly(1000)) std::_Exit(93);
            if (readKey() != 'x') std::_Exit(94);
            delayUs(1000);  // 6 ms
            if (!delayUsQuietly(1000) || keyPressed()) std::_Exit(95);
            std::_Exit(clockUs() == 7000 ? 0 : 96);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST_F(ProcessDeathTest, SigpipeAndSigxfszChangeNothing) {
    EXPECT_EXIT(
        {
            startProgram();
            openHeadless();
            std::raise(SIGPIPE);
            std::raise(SIGXFSZ);
            std::_Exit(keyPressed() ? 91 : 0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// An allocation that cannot be met names the place the program set last.
TEST_F(ProcessDeathTest, MemoryThatRunsOutIsRuntimeError203AtThePlace) {
#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reports an impossible request itself";
#endif
    EXPECT_EXIT(
        {
            startProgram();
            setRuntimePlace("somewhereInTheTest");
            std::vector<std::uint8_t> huge;
            huge.reserve(SIZE_MAX / 4);  // far beyond any address space
            std::_Exit(91);
        },
        ::testing::ExitedWithCode(exitOutOfMemory), "^Runtime error 203 at somewhereInTheTest\n$");
}

}  // namespace
