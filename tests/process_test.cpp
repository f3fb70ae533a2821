// The process set-up of startProgram: signals that become break requests, and memory that runs
// out as a runtime error. Each case runs in a child process (a death test), which startProgram
// changes for good.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <new>
#include <vector>

#include "graph.h"
#include "keyboard.h"
#include "program_end.h"
#include "program_start.h"
#include "screen_config.h"

namespace {

void openHeadless() {
    ScreenOptions options;
    options.width = 320;
    options.height = 200;
    options.backend = Backend::headless;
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
