// The command line: what each option sets, and one line and exit code 2 for every mistake.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "trace.h"

namespace {

// Checks the command line in two stages: parseOptions turns arguments into an Options and a
// ParseOutcome, and configureRun then tries what depends on the file system. Most tests go through
// parse, which puts a program name in slot 0 and passes pointers into args without a closing null,
// so argc alone bounds the list. Those pointers die with the caller's temporary vector, yet the
// tests read the options afterwards, so Options must hold its own copies. The outcome separates
// three endings: run, stop with an error and code 2, or stop with output and code 0.
ParseOutcome parse(const std::vector<std::string>& args, Options& options) {
    std::vector<const char*> argv{"festo"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options);
}

// Labels a failing case with its arguments as typed, e.g. {"--size", "640"} becomes "--size 640".
// The separator depends on the text so far being non-empty, so no space leads; an empty last
// argument still shows, as a trailing space.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

TEST(Options, NoArgumentsRunFullScreenAt640x480) {
    Options o;
    const ParseOutcome r = parse({}, o);
    EXPECT_TRUE(r.run);
    EXPECT_EQ(o.screen.width, 640);
    EXPECT_EQ(o.screen.height, 480);
    EXPECT_EQ(o.screen.backend, Backend::window);
    EXPECT_FALSE(o.screen.windowed);
    EXPECT_EQ(o.screen.keys, "");
    EXPECT_EQ(o.screen.screenshotPath, "");
    EXPECT_EQ(o.tracePath, "");
    // -1 stands for "not given". No command line can produce it, since --fail-node-after refuses
    // -1 and takes counts from 0.
    EXPECT_EQ(o.failNodeAfter, -1);
}

TEST(Options, EveryOptionSetsItsValue) {
    Options o;
    // Options that exclude each other cannot share one command line, so this one takes --headless,
    // which --keys needs, and a second parse below covers --windowed.
    const ParseOutcome r =
        parse({"--size", "1024x768", "--headless", "--keys", "0:space 10:a", "--screenshot", "s.png", "--trace",
               "t.csv", "--fail-node-after", "12", "--record", "r.gif", "--plot", "p.png"},
              o);
    // An ASSERT, since after a refusal every check below would fail too and bury the one useful
    // message, the parser's error.
    ASSERT_TRUE(r.run) << r.error;
    EXPECT_EQ(o.screen.width, 1024);
    EXPECT_EQ(o.screen.height, 768);
    EXPECT_EQ(o.screen.backend, Backend::headless);
    EXPECT_EQ(o.screen.keys, "0:space 10:a");
    EXPECT_EQ(o.screen.screenshotPath, "s.png");
    EXPECT_EQ(o.tracePath, "t.csv");
    EXPECT_EQ(o.failNodeAfter, 12);
    EXPECT_EQ(o.screen.recordPath, "r.gif");
    EXPECT_EQ(o.plotPath, "p.png");

    Options w;
    // The size is joined with "=" here and a separate argument above, so both spellings are
    // covered; 320x200 is also the smallest size accepted.
    ASSERT_TRUE(parse({"--windowed", "--size=320x200"}, w).run);
    EXPECT_TRUE(w.screen.windowed);
    EXPECT_EQ(w.screen.backend, Backend::window);
    EXPECT_EQ(w.screen.width, 320);
    EXPECT_EQ(w.screen.height, 200);
}

TEST(Options, EditAndSaveScene) {
    Options o;
    ASSERT_TRUE(parse({"--headless"}, o).run);
    EXPECT_FALSE(o.edit.enabled);
    EXPECT_EQ(o.edit.savePath, "");
    // The name keeps its folder and its capitals: .PNG passes the ending check that refuses s.bmp,
    // and savePath must come back exactly as typed, not lowered for the comparison.
    ASSERT_TRUE(parse({"--edit", "--save-scene", "dir/My.PNG", "--scene", "maze"}, o).run);
    EXPECT_TRUE(o.edit.enabled);
    EXPECT_EQ(o.edit.savePath, "dir/My.PNG");
    EXPECT_EQ(o.scene.kind, SceneKind::maze) << "the editor starts from the scene chosen";
    // The console's e draws too: the scene is saved without --edit.
    Options console;
    ASSERT_TRUE(parse({"--interactive", "--save-scene", "s.png"}, console).run);
    EXPECT_FALSE(console.edit.enabled);
    EXPECT_EQ(console.edit.savePath, "s.png");
}

// --fill takes either of a fill's names, or all.
TEST(Options, FillNamesAPanelsFillByEitherName) {
    // Panel 0 means all the fills, and 1 to 4 pick one. The short name and the code name must lead
    // to the same number, as "spans" and "fillSpans" both give 4.
    const std::pair<const char*, int> cases[] = {{"all", 0},   {"recursive", 1}, {"fillByQueue", 2},
                                                 {"stack", 3}, {"fillSpans", 4}, {"spans", 4}};
    for (const auto& [name, panel] : cases) {
        Options o;
        // --interactive is there because --fill is refused without it; the table of mistakes below
        // holds that case.
        ASSERT_TRUE(parse({"--interactive", "--fill", name}, o).run) << name;
        EXPECT_EQ(o.onlyPanel, panel) << name;
    }
}

TEST(Options, SizeLimitsAreInclusive) {
    // The four corners of the allowed range, so each limit is met with the other side at its
    // smallest and at its largest. The values one step outside (319, 7681, 199, 4321) are in the
    // table of mistakes.
    for (const char* size : {"320x200", "7680x4320", "320x4320", "7680x200"}) {
        Options o;
        EXPECT_TRUE(parse({"--size", size}, o).run) << size;
    }
}

// Each mistake: exit code 2, one line on stderr (main adds "festo: "), nothing for stdout.
TEST(Options, MistakesGiveOneLineAndExitCode2) {
    // The rows keep apart two kinds of bad value. One that does not have the option's form gets
    // "expected ...", while a well-formed one out of range gets the limits: 640x is the first
    // kind, 319x200 the second. A number too long for any integer type, 99999999999999999999x480,
    // still counts as well formed and must get the limits.
    const struct {
        std::vector<std::string> args;
        // The whole message, compared character for character. It repeats the value untouched, so
        // " 640x480" leaves two spaces after --size and an empty value leaves "--size :". Any
        // change of wording in the parser has to be made here as well.
        std::string error;
    } cases[] = {
        {{"--size", "100x100"}, "--size 100x100: width must be 320 to 7680 and height 200 to 4320"},
        {{"--size", "319x200"}, "--size 319x200: width must be 320 to 7680 and height 200 to 4320"},
        {{"--size", "320x199"}, "--size 320x199: width must be 320 to 7680 and height 200 to 4320"},
        {{"--size", "7681x480"}, "--size 7681x480: width must be 320 to 7680 and height 200 to 4320"},
        {{"--size", "640x4321"}, "--size 640x4321: width must be 320 to 7680 and height 200 to 4320"},
        {{"--size", "99999999999999999999x480"},
         "--size 99999999999999999999x480: width must be 320 to 7680 and height 200 to 4320"},
        {{"--size", "640"}, "--size 640: expected WIDTHxHEIGHT, e.g. 640x480"},
        {{"--size", "640x"}, "--size 640x: expected WIDTHxHEIGHT, e.g. 640x480"},
        {{"--size", "x480"}, "--size x480: expected WIDTHxHEIGHT, e.g. 640x480"},
        {{"--size", "640x480x2"}, "--size 640x480x2: expected WIDTHxHEIGHT, e.g. 640x480"},
        {{"--size", "+640x480"}, "--size +640x480: expected WIDTHxHEIGHT, e.g. 640x480"},
        {{"--size", " 640x480"}, "--size  640x480: expected WIDTHxHEIGHT, e.g. 640x480"},
        {{"--size", ""}, "--size : expected WIDTHxHEIGHT, e.g. 640x480"},
        {{"--size"}, "--size: 1 required WxH missing"},
        {{"--keys", "0:a"}, "--keys requires --headless"},
        {{"--headless", "--windowed"}, "--headless excludes --windowed"},
        {{"--bogus"}, "The following argument was not expected: --bogus"},
        {{"extra"}, "The following argument was not expected: extra"},
        {{"--fail-node-after", "-1"}, "--fail-node-after -1: expected a count, 0 or more"},
        {{"--fail-node-after", "many"}, "--fail-node-after many: expected a count, 0 or more"},
        {{"--record", ""}, "--record: no file name given"},
        {{"--plot", ""}, "--plot: no file name given"},
        {{"--stats", "--record", "-"}, "--record -: standard output already takes the --stats table"},
        {{"--plot", "-", "--stats"}, "--plot -: standard output already takes the --stats table"},
        {{"--stats", "-", "--trace", "-"}, "--trace -: standard output already takes the --stats table"},
        {{"--save-scene", "s.png"}, "--save-scene requires --edit or --interactive"},
        {{"--fill", "queue"}, "--fill requires --interactive"},
        {{"--interactive", "--fill", "flood"},
         "--fill flood: expected all, recursive, queue, stack, spans (or a fill's code name, e.g. fillByQueue)"},
        {{"--edit", "--save-scene", ""}, "--save-scene: no file name given"},
        {{"--edit", "--save-scene", "s.bmp"},
         "--save-scene s.bmp: the name must end in .png, so that --scene reads it back"},
        {{"--edit", "--save-scene", "maze"},
         "--save-scene maze: the name must end in .png, so that --scene reads it back"},
        {{"--edit", "--save-scene"}, "--save-scene: 1 required FILE.png missing"},
        // A value is never another option: each of these ran, writing a file named after it.
        {{"--headless", "--screenshot", "--race"}, "--screenshot needs a file name; --race is an option"},
        {{"--plot", "--stats"}, "--plot needs a file name; --stats is an option"},
        {{"--trace", "--size=320x200"}, "--trace needs a file name; --size=320x200 is an option"},
        {{"--record", "-h"}, "--record needs a file name; -h is an option"},
        {{"--edit", "--save-scene", "--headless"}, "--save-scene needs a file name; --headless is an option"},
        {{"--screenshot", "--raec"},
         "--screenshot needs a file name; --raec looks like an option (a file of that name: ./--raec or "
         "--screenshot=--raec)"},
        {{"--trace", "--"},
         "--trace needs a file name; -- looks like an option (a file of that name: ./-- or --trace=--)"},
        {{"--size", "--headless"}, "--size needs a value; --headless is an option"},
        {{"--keys", "--race", "--headless"}, "--keys needs a value; --race is an option"},
        {{"--speed", "--step"}, "--speed needs a value; --step is an option"},
        {{"--scene", "--plain"}, "--scene needs a value; --plain is an option"},
        {{"--start", "--fail-node-after"}, "--start needs a value; --fail-node-after is an option"},
        // --stats= was the table, while --stats "" was refused: both are an empty name.
        {{"--stats="}, "--stats: no file name given"},
        {{"--stats", ""}, "--stats: no file name given"},
        {{"--at", "0:5"}, "--at 0:5: the panel must be 1 to 4"},
        {{"--at", "5:5"}, "--at 5:5: the panel must be 1 to 4"},
        {{"--at", "2"}, "--at 2: expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100"},
        {{"--at", "2:"}, "--at 2:: expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100"},
        {{"--at", ":7"}, "--at :7: expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100"},
        {{"--at", "2:-1"}, "--at 2:-1: expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100"},
        {{"--at", "2:1.5"}, "--at 2:1.5: expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100"},
        {{"--at", "2:3:4"}, "--at 2:3:4: expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100"},
        {{"--at", " 2:3"}, "--at  2:3: expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100"},
        {{"--at", "--race"}, "--at needs a value; --race is an option"},
    };
    for (const auto& c : cases) {
        // A new Options for each case, so that nothing a refused command line had already set can
        // reach the next one.
        Options o;
        const ParseOutcome r = parse(c.args, o);
        EXPECT_FALSE(r.run) << joined(c.args);
        EXPECT_EQ(r.exitCode, 2) << joined(c.args);
        // This also proves the "one line" rule: none of the expected texts contains a line break,
        // so an error with one could not be equal.
        EXPECT_EQ(r.error, c.error) << joined(c.args);
        // Output is what --version and --help fill for standard output; a mistake must leave it
        // empty so that redirected output never receives an error.
        EXPECT_EQ(r.output, "") << joined(c.args);
    }
}

// A moment: the panel and its step; a step beyond any fill's last is no mistake.
TEST(Options, AtReadsAPanelAndItsStep) {
    // The last row pins the overflow rule: a step too big for a long is held at the largest long,
    // 9223372036854775807, and the run goes on. --size refuses the same run of digits. The
    // expected value needs a 64-bit long.
    const struct {
        std::string text;
        int panel;
        long step;
    } cases[] = {
        {"1:0", 1, 0}, {"4:39", 4, 39}, {"2:150", 2, 150}, {"3:99999999999999999999", 3, 9223372036854775807L}};
    for (const auto& c : cases) {
        Options o;
        const ParseOutcome r = parse({"--at", c.text}, o);
        EXPECT_TRUE(r.run) << c.text << ": " << r.error;
        // Step 0 is a valid moment, as in 1:0, so a separate flag, not the step's value, has to
        // say that --at was given.
        EXPECT_TRUE(o.atGiven) << c.text;
        EXPECT_EQ(o.at.panel, c.panel) << c.text;
        EXPECT_EQ(o.at.step, c.step) << c.text;
    }
}

// What a value that begins with "-" may still be: standard output, a file named so on purpose,
// a value its option reads itself, and an option after --stats, whose value is optional.
TEST(Options, ValuesThatBeginWithADashWhereTheyAreMeant) {
    Options o;
    // Four ways past the rule that a value is never another option: a lone "-", a name joined with
    // "=", a "./" in front, and "=" even before a real option's name. The names are stored as
    // written, "./" included.
    ASSERT_TRUE(parse({"--screenshot", "-", "--trace=-t.csv", "--record", "./-r.gif", "--plot=--race"}, o).run);
    EXPECT_EQ(o.screen.screenshotPath, "-");
    EXPECT_EQ(o.tracePath, "-t.csv");
    EXPECT_EQ(o.screen.recordPath, "./-r.gif");
    EXPECT_EQ(o.plotPath, "--race");
    // The --race joined to --plot was used up as a file name, so it must not switch the option on
    // as well.
    EXPECT_FALSE(o.race);

    Options s;
    // As the value of --stats is optional, a following option is left to be read as itself.
    // --plot, whose value is required, refuses the same arrangement.
    ASSERT_TRUE(parse({"--stats", "--race"}, s).run);
    EXPECT_TRUE(s.race) << "--stats took no value";
    EXPECT_TRUE(s.stats.wanted);
    // An empty path is how the table is chosen, which is why an empty name given by the user,
    // --stats= or --stats "", has to be refused: it could not be told from the bare option.
    EXPECT_EQ(s.stats.csvPath, "") << "the table";
    Options named;
    // With "=" there is no doubt that a value was meant, so --step becomes the CSV's name and step
    // mode stays off.
    ASSERT_TRUE(parse({"--stats=--step"}, named).run);
    EXPECT_FALSE(named.stepMode);
    EXPECT_EQ(named.stats.csvPath, "--step");

    Options k;
    // Parsing checks only that the value is not an option; it does not look inside the script. A
    // malformed script is configureRun's to refuse, as "soon:a" is below.
    const ParseOutcome keys = parse({"--headless", "--keys", "-5:a"}, k);
    EXPECT_TRUE(keys.run) << "the key script reads it (and refuses it when the run is configured)";
    EXPECT_EQ(k.screen.keys, "-5:a");
}

TEST(Options, VersionAndHelpGoToStdoutWithExitCode0) {
    Options o;
    const ParseOutcome version = parse({"--version"}, o);
    // A false run does not by itself mean failure: here it comes with exit code 0 and no error, so
    // a caller must take the code from the outcome.
    EXPECT_FALSE(version.run);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "festo 1.0.0\n");
    EXPECT_EQ(version.error, "");

    // Both spellings go through the same checks, so neither can drift from the other; flag in the
    // messages tells which one failed.
    for (const char* flag : {"--help", "-h"}) {
        const ParseOutcome help = parse({flag}, o);
        EXPECT_FALSE(help.run);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.error, "");
        for (const char* word : {"--size",
                                 "--windowed",
                                 "--headless",
                                 "--keys",
                                 "--screenshot",
                                 "--trace",
                                 "--help",
                                 "--version",
                                 "space",
                                 "Ctrl+C",
                                 "Ctrl+Break",
                                 "closing the window",
                                 "255",
                                 "203",
                                 "the display cannot be opened",
                                 "bad command line",
                                 "any key",
                                 "--edit",
                                 "--save-scene",
                                 "middle",
                                 "press1@40,60"})
            EXPECT_NE(help.output.find(word), std::string::npos) << flag << " lacks " << word;
        // The parser accepts --fail-node-after, as the tests above show, so leaving it out of the
        // help is a rule of its own that needs this check.
        EXPECT_EQ(help.output.find("fail-node"), std::string::npos) << "the test hook stays hidden";
        // The console's and the editor's keys, each with what it does.
        for (const char* line : {"c                     shows or hides the fill's code",
                                 "c                     clears the scene", "u, Ctrl+Z             undoes"})
            EXPECT_NE(help.output.find(line), std::string::npos) << flag << " lacks " << line;
        EXPECT_EQ(help.output.find("left free"), std::string::npos) << "c is the code's key";
    }
}

// configureRun checks what needs the file system: every failure names its cause in one line.
TEST(Options, ConfigureRunRefusesWhatCannotBeWritten) {
    const std::string missingDir = "/nonexistent-festo-dir/";
    const struct {
        const char* what;
        // A plain function pointer, which only a lambda without captures converts to. That is why
        // the missing folder comes in as an argument and is not captured.
        void (*change)(Options&, const std::string&);
    } cases[] = {
        {"screenshot", [](Options& o, const std::string& d) { o.screen.screenshotPath = d + "s.png"; }},
        {"trace", [](Options& o, const std::string& d) { o.tracePath = d + "t.csv"; }},
        {"key script", [](Options& o, const std::string&) { o.screen.keys = "soon:a"; }},
        {"saved scene", [](Options& o, const std::string& d) { o.edit.savePath = d + "scene.png"; }},
        {"saved scene a folder", [](Options& o, const std::string&) { o.edit.savePath = "/tmp"; }},
    };
    for (const auto& c : cases) {
        Options o;
        o.screen.backend = Backend::headless;
        // The fields are set directly, without parse, so its checks, such as the .png ending,
        // cannot refuse a case first: the reason has to come from configureRun.
        c.change(o, missingDir);
        // An empty reason means the run may start; any other text is the refusal.
        const std::string reason = configureRun(o);
        EXPECT_NE(reason, "") << c.what;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << c.what << ": " << reason;
    }
    Options good;
    good.screen.backend = Backend::headless;
    // The process id in the name keeps test processes running side by side from seeing each
    // other's file, which would upset the check that it is absent.
    good.tracePath = ::testing::TempDir() + "festo_options_" + std::to_string(::getpid()) + ".csv";
    EXPECT_EQ(configureRun(good), "");
    // access gives 0 when the file exists, so non-zero here means that configureRun accepted the
    // path without leaving a file under the final name.
    EXPECT_NE(access(good.tracePath.c_str(), F_OK), 0) << "the trace appears only when complete";
    // traceClose takes no argument: the open trace belongs to the whole program, not to this
    // Options. It must be closed before the file is looked for and removed, and so that no open
    // trace is left to later tests.
    traceClose();
    EXPECT_EQ(access(good.tracePath.c_str(), F_OK), 0) << "the trace file is there once closed";
    std::remove(good.tracePath.c_str());
}

}  // namespace
