#include "options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "code_view.h"
#include "digits.h"
#include "fills.h"
#include "narrate.h"
#include "node_memory.h"
#include "panel_status.h"
#include "pixel_access.h"
#include "predict.h"
#include "program_end.h"
#include "run_plot.h"
#include "simulate.h"
#include "trace.h"

namespace {

constexpr const char* description =
    "festo: four boundary-fill algorithms race in four panels of a 16-colour screen.\n"
    "Each panel holds the same figure, a round body with a wedge-shaped mouth, and the\n"
    "fills paint it one panel after the other, slowly enough to watch the order in which\n"
    "the pixels are reached: recursively pixel by pixel (top left), from a queue (top\n"
    "right), from a stack (bottom left), and recursively by vertical spans (bottom right).\n"
    "With no options it runs full screen at 640x480.\n";

// The fills by their two names, from the fill table: the short name of the status strip and the
// code name of the title, --stats and the chart.
std::string fillsHelp() {
    std::string text =
        "Fills (panel, short name on the status strip, code name in the title, --stats and\n"
        "the chart, what it does):\n";
    for (const FillEntry& fill : fillTable) {
        char line[160];
        std::snprintf(line, sizeof line, "  %d  %-10s %-14s %s\n", fill.panel, fill.shortName, fill.name,
                      fill.description);
        text += line;
    }
    return text + "\n";
}

constexpr const char* footer =
    "Examples:\n"
    "  festo --headless --speed 4 --record run.gif     a whole run as an animated GIF\n"
    "  festo --windowed --record run.gif               what the window shows, as it is shown\n"
    "  festo --headless --speed max --plot chart.png   the points waiting in each fill, charted\n"
    "\n"
    "Keys:\n"
    "  space                 pauses the running fill until another key is pressed\n"
    "                        (with --race: all four; other keys go to the fill that steps next)\n"
    "  other keys            are taken one per fill step, 100 ms each\n"
    "  + and -               also double and halve the speed (1/8 to 64, then max)\n"
    "  in step mode (--step)\n"
    "                        any key advances one step and does nothing else;\n"
    "  g                     leaves step mode and goes on at the current speed\n"
    "  a left click          in step mode: runs on until a fill paints that pixel,\n"
    "                        then steps again from there\n"
    "  with --predict        while a question is open, a left click or the arrows and Enter\n"
    "                        answer it; any other key passes it and keeps its meaning\n"
    "  any key at the end    after the fourth fill, exits\n"
    "  Ctrl+C, Ctrl+Break, closing the window, SIGINT, SIGTERM, SIGHUP\n"
    "                        quit at once with exit code 255\n"
    "  F11, Alt+Enter        switch between full screen and a window (and are read as keys)\n"
    "  a held key            is one press: its auto-repeat is not read; at most 16 keys wait\n"
    "\n"
    "With --interactive (a console; the keys above change as follows):\n"
    "  space                 pauses, and a second space goes on; s step mode on and off;\n"
    "                        n or Right one step; + and - the speed\n"
    "  b or Left, Home, End  one step back, back to the run's first step, on to its end\n"
    "                        without waits: the same run, held in step mode (the trace\n"
    "                        gets only rows it has not had)\n"
    "  i                     one small step: the fill goes on to its next call (a check,\n"
    "                        a paint, a container's operation, a call or a return), whose\n"
    "                        line the code pane lights; n goes on to the next step\n"
    "  r                     restarts the run (the same scene, start and options)\n"
    "  1 2 3 4, 0            restart with that panel's fill only, with all four again\n"
    "  t, e, m, [ ]          restart with the race on or off, after editing the scene,\n"
    "                        with a new maze, with the named scene before or after\n"
    "  ? or F1               the key help over the screen\n"
    "  c                     shows or hides the fill's code beside the screen\n"
    "  w                     shows or hides the last step in words below the keys\n"
    "  x                     runs on to the next fill and pauses as it begins (as --until next)\n"
    "  y                     be the fill (as --simulate) of the panel in turn: the fill that\n"
    "                        runs, or at the end the last that ran (with 1 to 4, that panel's)\n"
    "  p                     asks what comes next before each step, on and off (as --predict)\n"
    "  at the end            the picture stays: r replays; q, Esc or Enter leave (exit 0)\n"
    "\n"
    "With --simulate FILL (be the fill: a grid of its own, the same at every --size and --scene):\n"
    "  left click            paints that cell (the span fill: picks the span whose band it is in)\n"
    "  arrows, Enter         move the cursor, paint its cell\n"
    "  h                     what the fill holds before the next paint (queue, stack, open calls)\n"
    "  ? or F1               the keys; Esc ends early\n"
    "  at the end            the score, the first wrong answer: r replays the true order,\n"
    "                        any other key leaves; headless: T:clickB@X,Y, left right up down enter h\n"
    "\n"
    "With --edit, before the fills (in all four panels at once):\n"
    "  left button           draws wall, 3 pixels wide; drag for a stroke\n"
    "  right button          erases wall (frames and titles stay)\n"
    "  middle button, Shift+left\n"
    "                        sets the start of all four fills (as --start)\n"
    "  c                     clears the scene (frames and titles stay)\n"
    "  u, Ctrl+Z             undoes the last stroke, erasure or clear\n"
    "  Enter                 runs the fills; other keys are ignored (with --interactive, Esc\n"
    "                        leaves without running: back to the picture before)\n"
    "  Headless, --keys names the mouse too: T:pressB@X,Y T:releaseB@X,Y T:clickB@X,Y\n"
    "  T:move@X,Y (B 1 left, 2 middle, 3 right; X,Y on the screen; shift+pressB, shift+clickB),\n"
    "  e.g. --keys \"0:press1@40,60 10:move@120,60 20:release1@120,60 30:enter\"\n"
    "\n"
    "Output files (--screenshot, --trace, --narrate, --record, --plot, --save-scene; - is standard\n"
    "output but for --save-scene):\n"
    "  A regular file is written beside itself as .festo-XXXXXX and renamed over it once\n"
    "  complete, at every end; it keeps its permissions, and a symbolic link to it stays.\n"
    "  A file with several hard links, a dangling link and a FIFO nobody reads are refused.\n"
    "  FIFOs, pipes, terminals and devices are written straight through, never replaced;\n"
    "  so is every name of standard output (/dev/stdout, /dev/fd/1, ...), as - is.\n"
    "  A value that is an option is refused (--screenshot --race: exit 2): a file whose\n"
    "  name begins with - is given as ./-name or --screenshot=-name.\n"
    "  A write that fails (full disk, closed pipe, file size limit) ends the run with 2 and\n"
    "  leaves the earlier file as it was.\n"
    "\n"
    "Exit codes:\n"
    "  0    normal end\n"
    "  1    the display cannot be opened (SDL drivers that show no window included)\n"
    "  2    bad command line, or an output file that cannot be written\n"
    "  202  a recursive fill nested deeper than its panel allows (an open region)\n"
    "  203  out of memory, at any moment of the run\n"
    "  255  break (Ctrl+C, Ctrl+Break, closing the window, SIGINT, SIGTERM, SIGHUP)\n";

// CLI11's messages are single sentences ending in a line end; a line end inside one comes
// from the value given, and reportLine shows it escaped.
std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Decimal digits only: no sign, no spaces. A value too large for T comes back as -1, which the
// range checks then refuse.
template <typename T>
bool readNumber(const char* first, const char* last, T& value) {
    return readDigits(first, last, value, T{-1});
}

constexpr const char* statsToStandardOutput = "-";

// The texts of --speed and --stats, read once the command line is parsed.
struct PaceTexts {
    std::string speed, statsPath, until, at, predict, fill, simulate;
};

// --fill: all, or a fill by either of its names ("queue", "fillByQueue"): its panel, 0 for all
// four, -1 for no fill's name.
int fillPanelNamed(const std::string& name) {
    if (name == "all") return 0;
    for (const FillEntry& fill : fillTable)
        if (name == fill.name || name == fill.shortName) return fill.panel;
    return -1;
}

std::string readFill(const std::string& text, Options& options) {
    if (!options.interactive) return "--fill requires --interactive";
    options.onlyPanel = fillPanelNamed(text);
    if (options.onlyPanel >= 0) return "";
    std::string names;
    for (const FillEntry& fill : fillTable) names += std::string(", ") + fill.shortName;
    return "--fill " + text + ": expected all" + names + " (or a fill's code name, e.g. " + fillTable[1].name + ")";
}

// --speed, --race, --step, --at and --stats.
void addPaceOptions(CLI::App& app, PaceTexts& texts, Options& options) {
    app.add_option("--at", texts.at,
                   "Open the run paused at the moment panel P's fill takes step S (from 0, as in the "
                   "trace), e.g. --at 2:150; a step beyond that fill's last: paused where it ends")
        ->type_name("P:S");
    app.add_option("--speed", texts.speed,
                   "Speed factor of every wait: 1/8, 1/4, 1/2, 1, 2, 4, ... 64, or max "
                   "(no waits); + and - change it while the fills run (default 1)")
        ->type_name("S");
    app.add_flag("--race", options.race,
                 "The four fills at the same time, each at its own pace, e.g. festo --race --speed 4");
    app.add_flag("--step", options.stepMode, "Step mode: each fill step waits for a key; g leaves step mode");
    app.add_option("--fill", texts.fill,
                   "With --interactive: the runs are of FILL's panel alone (either of its names, e.g. queue "
                   "or fillByQueue), or of all four (all, the default), as the console's 1 to 4 and 0 choose")
        ->type_name("FILL");
    app.add_option("--until", texts.until,
                   "Run until EVENT, then pause there as a space does (with --step: step from there): "
                   "step:P:S (panel P's step S, counted from 0 as in --trace), pixel:X,Y (a fill paints "
                   "that point of its scene, coordinates as --start), peak:P (panel P's waiting points "
                   "reach their peak), next (the next fill begins), overstep (the span fill steps across "
                   "a wall narrower than its step); an event that never comes lets the run end as usual")
        ->type_name("EVENT");
    app.add_option("--simulate", texts.simulate,
                   "Be the fill: paint a small grid's cells in the order FILL would (its short or code "
                   "name), each answer checked against the fill's own; h a hint, r replays the true order")
        ->type_name("FILL");
    app.add_option("--predict", texts.predict,
                   "Before every N-th step (default every step) the run stops and asks what comes next: the "
                   "pixel the recursive fill paints, the point the queue or the stack fill takes out, the "
                   "column of the span fill's next span; answer with a click, or the arrows and Enter")
        ->type_name("[N]")
        ->expected(0, 1)
        ->default_str("1");
    app.add_flag("--interactive", options.interactive,
                 "A console: the picture stays at the end, and keys replay, restart with one fill, "
                 "toggle the race, edit the scene, draw a new maze (see below)");
    // Given without a value, the option reads "-": the table on standard output. Its value is
    // optional, so CLI11 never takes another option for it. An empty name (--stats "$UNSET",
    // --stats=) is refused, like the other file options': the CSV asked for would silently
    // become the table.
    app.add_option("--stats", texts.statsPath,
                   "At the end, each panel's numbers: a table on standard output "
                   "(no FILE.csv, or -), or CSV into FILE.csv")
        ->type_name("[FILE.csv]")
        ->expected(0, 1)
        ->default_str(statsToStandardOutput);
}

// --simulate: the fill, and the options that run the demonstration's fills, which a student who is
// one fill on a grid of its own has no use of.
std::string readSimulate(const CLI::App& app, const std::string& text, Options& options) {
    if (app.count("--simulate") == 0) return "";
    if (std::string reason = simulateParse(text, options.simulatePanel); !reason.empty()) return reason;
    for (const char* other : {"--race", "--at", "--until", "--edit", "--predict"})
        if (app.count(other) > 0)
            return std::string("--simulate and ") + other + ": the student is one fill on a grid of its own; " + other +
                   " is for the demonstration's fills";
    return "";
}

// --predict's N: "" or the reason it is refused.
std::string readPredict(const std::string& text, Options& options) {
    if (!readNumber(text.data(), text.data() + text.size(), options.predictEvery) || options.predictEvery < 1)
        return "--predict " + text + ": expected how often to ask, every N-th step, N from 1, e.g. 5";
    // A question is shown on the strip and its cursor over the screen, both of which the plain
    // view leaves out: the run would stop with nothing to say why.
    if (options.screen.plain)
        return "--predict and --plain: the questions are shown on the strip and over the screen, which --plain "
               "leaves out";
    return "";
}

// "" or the reason the texts are refused.
std::string readPaceOptions(const CLI::App& app, const PaceTexts& texts, Options& options) {
    if (app.count("--speed") > 0 && !paceSpeedFromText(texts.speed, options.speed))
        return "--speed " + texts.speed + ": expected 1/8, 1/4, 1/2, 1, 2, 4, 8, 16, 32, 64 or max";
    if (app.count("--stats") > 0) {
        if (texts.statsPath.empty()) return "--stats: no file name given";
        options.stats = StatsRequest{true, texts.statsPath == statsToStandardOutput ? "" : texts.statsPath};
    }
    if (app.count("--until") > 0) {
        if (std::string reason = untilParse(texts.until, options.until); !reason.empty()) return reason;
        if (options.until.kind == UntilKind::next && options.race)
            return "--until next: with --race every fill begins at once, so no fill is next";
    }
    if (app.count("--fill") > 0) {
        if (std::string reason = readFill(texts.fill, options); !reason.empty()) return reason;
    }
    if (app.count("--at") > 0) {
        if (std::string reason = momentParse(texts.at, options.at, "--at "); !reason.empty()) return reason;
        options.atGiven = true;
    }
    if (app.count("--predict") > 0)
        if (std::string reason = readPredict(texts.predict, options); !reason.empty()) return reason;
    if (options.atGiven && app.count("--until") > 0)
        return "--at and --until: each opens the run paused at a moment of its own; give one of them";
    return "";
}

// --plot-axis: "" or the reason its text is refused.
std::string readPlotAxis(const CLI::App& app, const std::string& text, Options& options) {
    if (app.count("--plot-axis") == 0) return "";
    if (text != "share" && text != "steps") return "--plot-axis " + text + ": expected share or steps";
    options.plotAxis = text == "steps" ? ChartXAxis::steps : ChartXAxis::share;
    return "";
}

ParseOutcome failure(const std::string& reason) { return ParseOutcome{false, exitBadCommandLine, "", reason}; }

// The options whose value names a file to write; for them any separate value that begins with
// "-" (but "-" itself, standard output) is refused, so that a mistyped option never becomes a
// file's name. A file whose name begins with "-" is given as ./-name or --option=-name.
bool valueIsAFileName(std::string_view name) {
    constexpr std::string_view files[] = {"--screenshot", "--trace", "--narrate", "--record", "--plot", "--save-scene"};
    return std::find(std::begin(files), std::end(files), name) != std::end(files);
}

// Whether `arg` names one of the options (as --name, --name=value or -h).
bool isOption(const CLI::App& app, std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    return app.get_option_no_throw(std::string(arg.substr(0, arg.find('=')))) != nullptr;
}

// CLI11 gives an option that needs a value the next argument, whatever it is: --screenshot
// --race would write a file named "--race" and run without the race. Read before CLI11 does:
// "" or the reason. An empty value after "=" is refused for --stats here, as its empty name
// is; CLI11 would read --stats= as --stats alone.
std::string valueTakenFromAnOption(const CLI::App& app, int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--stats=") return "--stats: no file name given";
        const CLI::Option* option = arg.starts_with("--") && arg.find('=') == std::string_view::npos
                                        ? app.get_option_no_throw(std::string(arg))
                                        : nullptr;
        if (!option || option->get_expected_min() == 0 || i + 1 == argc) continue;
        const std::string_view value = argv[++i];
        const bool fileName = valueIsAFileName(arg);
        const std::string needs = std::string(arg) + (fileName ? " needs a file name; " : " needs a value; ");
        if (isOption(app, value)) return needs + std::string(value) + " is an option";
        if (fileName && value.starts_with("-") && value != "-")
            return needs + std::string(value) + " looks like an option (a file of that name: ./" + std::string(value) +
                   " or " + std::string(arg) + "=" + std::string(value) + ")";
    }
    return "";
}

// A name that --scene would read back as a picture: "" or the reason.
std::string saveSceneNameCheck(const std::string& path) {
    if (path.empty()) return "--save-scene: no file name given";
    Scene saved;
    if (!sceneParse(path, saved).empty() || saved.kind != SceneKind::picture)
        return "--save-scene " + path + ": the name must end in .png, so that --scene reads it back";
    return "";
}

}  // namespace

std::string parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    const char* begin = text.data();
    if (x == std::string::npos || !readNumber(begin, begin + x, width) ||
        !readNumber(begin + x + 1, begin + text.size(), height))
        return "--size " + text + ": expected WIDTHxHEIGHT, e.g. 640x480";
    if (width < minScreenWidth || width > maxScreenWidth || height < minScreenHeight || height > maxScreenHeight)
        return "--size " + text + ": width must be " + std::to_string(minScreenWidth) + " to " +
               std::to_string(maxScreenWidth) + " and height " + std::to_string(minScreenHeight) + " to " +
               std::to_string(maxScreenHeight);
    return "";
}

namespace {
// An empty name would otherwise read as "no file" and the run would end with 0 having written
// nothing that was asked for (e.g. --screenshot "$UNSET"). The --stats table goes to standard
// output, so no output file may be "-" beside it: the two would be mixed.
std::string fileOptionsRefused(const CLI::App& app, const Options& options) {
    const std::pair<const char*, const std::string*> files[] = {{"--screenshot", &options.screen.screenshotPath},
                                                                {"--trace", &options.tracePath},
                                                                {"--narrate", &options.narratePath},
                                                                {"--record", &options.screen.recordPath},
                                                                {"--plot", &options.plotPath}};
    const bool tableOnStdout = options.stats.wanted && options.stats.csvPath.empty();
    for (const auto& [name, path] : files) {
        if (app.count(name) > 0 && path->empty()) return std::string(name) + ": no file name given";
        if (tableOnStdout && *path == "-")
            return std::string(name) + " -: standard output already takes the --stats table";
    }
    return "";
}

// --scene and --start, after --size and --edit wherever they stood: the start must lie inside
// the scene at that size. A picture's size is known once it is read (configureRun).
std::string readSceneOptions(const CLI::App& app, const std::string& scene, const std::string& start,
                             Options& options) {
    if (app.count("--scene") > 0)
        if (std::string reason = sceneParse(scene, options.scene); !reason.empty()) return reason;
    if (app.count("--start") == 0) return "";
    if (std::string reason = startParse(start, options.start); !reason.empty()) return reason;
    if (options.scene.kind == SceneKind::picture && !options.edit.enabled) return "";
    return startCheck(options.scene, options.edit.enabled, options.screen.width, options.screen.height, options.start);
}
// The pixel of --until pixel:X,Y lies in the scene, as --start must; a picture's size is known
// once it is read (configureRun, `later` here).
std::string untilPixelCheck(const Options& options, const Scene& scene, bool later) {
    if (options.until.kind != UntilKind::pixel || later) return "";
    const StartOption point{true, static_cast<std::int16_t>(options.until.x),
                            static_cast<std::int16_t>(options.until.y), options.until.text};
    std::string reason = startCheck(scene, options.edit.enabled, options.screen.width, options.screen.height, point);
    if (reason.starts_with("--start ")) reason.replace(0, 8, "--until ");
    return reason;
}
}  // namespace

ParseOutcome parseOptions(int argc, const char* const argv[], Options& options) {
    CLI::App app(description, "festo");
    app.footer(fillsHelp() + footer);
    app.set_version_flag("--version", std::string("festo ") + FESTO_VERSION, "Print the version and exit");
    std::string size;
    app.add_option("--size", size,
                   "Screen size, 320x200 to 7680x4320; the layout follows it "
                   "(default 640x480)")
        ->type_name("WxH");
    bool headlessFlag = false, windowedFlag = false;
    CLI::Option* headless =
        app.add_flag("--headless", headlessFlag, "No window: a virtual clock, keys from --keys only");
    app.add_flag("--windowed", windowedFlag, "A window instead of full screen")->excludes(headless);
    app.add_flag("--plain", options.screen.plain,
                 "Show exactly the demonstration's screen and nothing more: no status strip, no waiting "
                 "points, no fill in the title");
    app.add_flag("--code", options.code,
                 "Show the running fill's source beside the screen, the line of its last graphics or "
                 "container call highlighted (not with --plain)");
    app.add_option("--keys", options.screen.keys,
                   "Headless key script: virtual milliseconds (at most 9223372036854775) and keys, "
                   "e.g. \"0:space 5000:a 9000:break\"")
        ->type_name("SCRIPT")
        ->needs(headless);
    app.add_option("--screenshot", options.screen.screenshotPath,
                   "Write the screen as a PNG at the final wait (or at a break or signal); - is stdout")
        ->type_name("FILE.png");
    app.add_option("--record", options.screen.recordPath,
                   "Record what is shown (the screen, the status strip and the waiting points; the screen "
                   "alone with --plain) as an animated GIF timed by the paced clock, headless too; - is stdout")
        ->type_name("FILE.gif");
    app.add_option("--trace", options.tracePath, "Write every step of the fills as CSV; - is stdout")
        ->type_name("FILE.csv");
    app.add_option("--narrate", options.narratePath,
                   "Write every step of the fills in words, one sentence a line, in the trace's "
                   "coordinates; - is stdout")
        ->type_name("FILE.txt");
    app.add_flag("--narration", options.narration,
                 "Show the last step in words on the status strip (in the console, w shows or hides it)");
    PaceTexts paceTexts;
    addPaceOptions(app, paceTexts, options);
    std::string plotAxis;
    CLI::Option* plot = app.add_option("--plot", options.plotPath,
                                       "After the run (or at a break), a PNG chart of the points waiting in each "
                                       "fill against the share of its region painted, one line per fill in its "
                                       "panel's colour; - is stdout")
                            ->type_name("FILE.png");
    app.add_option("--plot-axis", plotAxis,
                   "The chart's x axis: share (of the region painted, 0 to 100 %; default) or steps (the step number)")
        ->type_name("AXIS")
        ->needs(plot);
    std::string scene, start;
    app.add_option("--scene", scene,
                   "What every panel holds instead of the figure: figure (default), square, "
                   "serpentine, dots, maze, maze:N (N a seed), gaps, or FILE.png (not black: wall)")
        ->type_name("NAME");
    app.add_option("--start", start,
                   "Start all four fills at X,Y of the scene (the same point in every panel): a "
                   "pixel of FILE.png, or for the other scenes of the largest panel's scene area "
                   "(what --save-scene writes; x 0 is its column 3, y 0 its row 12), instead of "
                   "two pixels left of and above the figure's centre")
        ->type_name("X,Y");
    app.add_flag("--edit", options.edit.enabled,
                 "Before the fills, draw the scene with the mouse (see below); "
                 "starts from --scene");
    app.add_option("--save-scene", options.edit.savePath,
                   "With --edit or --interactive: write the drawn scene as a PNG when the fills "
                   "start (in the console, each drawing run with Enter); --scene FILE.png reads it back")
        ->type_name("FILE.png");
    // A test hook: memory for container nodes runs out after N requests. Hidden options have
    // no name in CLI11's validation messages, so the count is checked here.
    std::string failNodeAfter;
    app.add_option("--fail-node-after", failNodeAfter)->group("");
    if (std::string reason = valueTakenFromAnOption(app, argc, argv); !reason.empty()) return failure(reason);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return ParseOutcome{false, 0, app.help(), ""};
    } catch (const CLI::CallForVersion& e) {
        return ParseOutcome{false, 0, std::string(e.what()) + "\n", ""};
    } catch (const CLI::ParseError& e) {
        return failure(oneLine(e.what()));
    }
    // Something to save is drawn by the editor: from the start, or the console's e.
    if (app.count("--save-scene") > 0 && !options.edit.enabled && !options.interactive)
        return failure("--save-scene requires --edit or --interactive");
    if (app.count("--size") > 0) {
        if (std::string reason = parseSize(size, options.screen.width, options.screen.height); !reason.empty())
            return failure(reason);
    }
    if (std::string reason = readPaceOptions(app, paceTexts, options); !reason.empty()) return failure(reason);
    if (std::string reason = readSimulate(app, paceTexts.simulate, options); !reason.empty()) return failure(reason);
    if (std::string reason = readPlotAxis(app, plotAxis, options); !reason.empty()) return failure(reason);
    if (app.count("--fail-node-after") > 0) {
        long long count = 0;
        const char* text = failNodeAfter.c_str();
        if (!readNumber(text, text + failNodeAfter.size(), count) || count < 0)
            return failure("--fail-node-after " + failNodeAfter + ": expected a count, 0 or more");
        options.failNodeAfter = count;
    }
    if (std::string reason = readSceneOptions(app, scene, start, options); !reason.empty()) return failure(reason);
    if (std::string reason =
            untilPixelCheck(options, options.scene, options.scene.kind == SceneKind::picture && !options.edit.enabled);
        !reason.empty())
        return failure(reason);
    if (std::string reason = fileOptionsRefused(app, options); !reason.empty()) return failure(reason);
    if (app.count("--save-scene") > 0)
        if (std::string reason = saveSceneNameCheck(options.edit.savePath); !reason.empty()) return failure(reason);
#if defined(__EMSCRIPTEN__)
    // The browser page is its own display: a run without one would end at once on a blank page.
    if (headlessFlag) return failure("--headless: the page is the display; a run without one is the desktop program's");
#endif
    options.screen.backend = headlessFlag ? Backend::headless : Backend::window;
    options.screen.windowed = windowedFlag;
    return ParseOutcome{};
}

namespace {
// The files the run writes, opened before anything is drawn: "" or the first refusal.
std::string openOutputs(const Options& options) {
    if (!options.edit.savePath.empty())
        if (std::string reason = sceneSaveOpen(options.edit.savePath); !reason.empty())
            return "--save-scene: " + reason;
    if (std::string reason = statsConfigure(options.stats); !reason.empty()) return reason;
    if (std::string reason = plotConfigure(options.plotPath, options.plotAxis); !reason.empty())
        return "--plot: " + reason;
    if (!options.tracePath.empty())
        if (std::string reason = traceOpen(options.tracePath); !reason.empty()) return "--trace: " + reason;
    if (!options.narratePath.empty())
        if (std::string reason = narrateOpen(options.narratePath); !reason.empty()) return "--narrate: " + reason;
    return "";
}
}  // namespace

std::string configureRun(const Options& options) {
    switch (const ScreenConfigError error = configureScreen(options.screen); error.setting) {
        case ScreenSetting::none: break;
        case ScreenSetting::keys: return "--keys: " + error.reason;
        case ScreenSetting::size: return "--size: " + error.reason;
        case ScreenSetting::screenshot: return "--screenshot: " + error.reason;
        case ScreenSetting::recording: return "--record: " + error.reason;
    }
    activeScene = options.scene;
    // A --start given stands for the start that a saved scene keeps, which is then not read.
    if (std::string reason = sceneLoad(activeScene, !options.start.given); !reason.empty()) return reason;
    if (std::string reason =
            startCheck(activeScene, options.edit.enabled, options.screen.width, options.screen.height, options.start);
        !reason.empty())
        return reason;
    if (std::string reason = untilPixelCheck(options, activeScene, false); !reason.empty()) return reason;
    startOption = options.start;
    if (!startOption.given) {
        if (std::string reason = pictureStart(activeScene, options.edit.enabled, options.screen.width,
                                              options.screen.height, startOption);
            !reason.empty())
            return reason;
    }
    editOptions = options.edit;
    if (std::string reason = openOutputs(options); !reason.empty()) return reason;
    narrateOnStrip(options.narration || options.interactive, options.narration);
    if (options.simulatePanel != 0 || options.interactive) viewReserveSimulateKeys(simulateKeysToFit());
    // With an event to run to, step mode begins there.
    const bool untilGiven = options.until.kind != UntilKind::none;
    paceConfigure(options.speed, options.stepMode && !untilGiven);
    untilArm(options.until, options.stepMode);
    if (options.atGiven) replayBegin(options.at, false, true);
    if (options.predictEvery > 0) predictSet(true, options.predictEvery);
    // The console's `c` shows the pane at any moment: its room is laid out with the screen.
    codeViewConfigure(options.code, options.code || options.interactive);
    // Armed last: nothing before the fills may use up the counted requests.
    if (options.failNodeAfter >= 0) failNodeRequestsAfter(static_cast<long>(options.failNodeAfter), NodeFailure::halt);
    return "";
}
