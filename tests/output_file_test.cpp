// Output files: what each kind of target becomes after a commit and after an abandon, what is
// refused at open, and that no temporary is ever left beside the target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output_file.h"

namespace fs = std::filesystem;

namespace {

// Drives outputOpen, outputWrite and the calls that end an output against real files, links, FIFOs
// and devices in a fresh folder per test. An open gives an id of 0 or more, or -1 with the reason
// in a string; the id then goes to writes and on to a commit, an abandon or a restart.
// outputFinishAll ends whatever is still open, so the open outputs are state that outlives a
// single test body. Results are judged both by the returned failure line, empty on success, and by
// what the file system holds afterwards.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so this must be a writable array, and dir may be
        // taken from it only after the call has succeeded.
        char pattern[] = "/tmp/festo-output-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early with its outputs still open. They are abandoned
        // first, while their folder exists, so that none carries over into the next test.
        outputFinishAll(false);
        fs::remove_all(dir);
    }

    std::string at(const std::string& name) const { return (dir / name).string(); }

    void put(const std::string& name, const std::string& text, mode_t mode = 0644) const {
        // The stream is a temporary object, closed at the end of this statement. The text is
        // therefore in the file before chmod, which matters for a mode such as 0444, and chmod
        // sets the exact mode whatever the umask took away at creation.
        std::ofstream(at(name)) << text;
        chmod(at(name).c_str(), mode);
    }

    // A file that is missing reads as "", just like an empty one, so a test that means "absent"
    // has to ask fs::exists.
    std::string read(const std::string& name) const {
        std::ifstream in(at(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every entry of the folder whose name starts as a temporary's does.
    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        // The walk goes down into subfolders, so a temporary beside sub/chain.csv's target or
        // inside a renamed folder is found too. rfind with position 0 is a prefix test: it gives 0
        // for a name that starts with ".festo-" and npos for one that merely contains it.
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.path().filename().string().rfind(".festo-", 0) == 0) found.push_back(entry.path());
        return found;
    }

    // Inside the tests this member hides the POSIX call of the same name, which is why the FIFO
    // readers are opened with ::open.
    int open(const std::string& path, std::string& line) const { return outputOpen("trace", path, line); }

    // Opens, writes `text`, commits; returns the failure line of the first step that failed.
    std::string writeWhole(const std::string& path, const std::string& text) const {
        std::string line;
        const int id = open(path, line);
        if (id < 0) return line;
        // Assigns the result, then tests it. A failed write returns without a commit and leaves
        // the output open; TearDown abandons it.
        if (line = outputWrite(id, text.data(), text.size()); !line.empty()) return line;
        return outputCommit(id);
    }

    fs::path dir;
};

TEST_F(OutputFileTest, NewFileAppearsOnlyAtCommitWithTheUsualMode) {
    std::string line;
    const int id = open(at("new.csv"), line);
    ASSERT_GE(id, 0) << line;
    EXPECT_EQ(temporaries().size(), 1u) << "the temporary is made at open, beside the target";
    EXPECT_FALSE(fs::exists(at("new.csv")));
    EXPECT_EQ(outputWrite(id, "abc", 3), "");
    EXPECT_FALSE(fs::exists(at("new.csv")));
    EXPECT_EQ(outputCommit(id), "");
    EXPECT_EQ(read("new.csv"), "abc");
    // The umask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // expected mode is 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(at("new.csv")).permissions(), fs::perms((0666 & ~mask)));
    EXPECT_TRUE(temporaries().empty());
}

// Each row: an existing target, what is written, what it must hold afterwards.
TEST_F(OutputFileTest, ExistingTargetsAreReplacedKeepingModeAndLinks) {
    put("private.csv", "old", 0600);
    // The execute bits in 0751 could not come from the 0666 a new file starts from, so they show
    // that the mode was taken from the old file.
    put("odd-mode.csv", "old", 0751);
    put("pointed.csv", "old", 0640);
    fs::create_symlink("pointed.csv", at("link.csv"));
    fs::create_directory(at("sub"));
    fs::create_symlink("../link.csv", at("sub/chain.csv"));  // a link to a link
    // Near the usual limit of 255 bytes for a name: a temporary called after its target with more
    // than 15 characters added could not be created.
    const std::string longName(240, 'n');
    put(longName, "old");
    struct Row {
        std::string path, file;  // named path; the file that must hold the new text
        mode_t mode;
    } rows[] = {
        {"private.csv", "private.csv", 0600}, {"odd-mode.csv", "odd-mode.csv", 0751},
        {"link.csv", "pointed.csv", 0640},    {"sub/chain.csv", "pointed.csv", 0640},
        {longName, longName, 0644},
    };
    // Two rows end in pointed.csv, so the text carries the row's own path; otherwise the second
    // could pass on what the first had written.
    for (const Row& row : rows) {
        EXPECT_EQ(writeWhole(at(row.path), "new " + row.path), "") << row.path;
        EXPECT_EQ(read(row.file), "new " + row.path) << row.path;
        EXPECT_EQ(fs::status(at(row.file)).permissions(), fs::perms(row.mode)) << row.path;
    }
    EXPECT_TRUE(fs::is_symlink(at("link.csv")));
    EXPECT_EQ(fs::read_symlink(at("link.csv")), "pointed.csv");
    EXPECT_TRUE(fs::is_symlink(at("sub/chain.csv")));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(OutputFileTest, AbandonAndFailedWritesLeaveTheEarlierFileAndNoTemporary) {
    put("keep.csv", "earlier");
    std::string line;
    int id = open(at("keep.csv"), line);
    ASSERT_GE(id, 0) << line;
    std::string big(200 * 1024, 'x');  // more than one buffer: written before the commit
    EXPECT_EQ(outputWrite(id, big.data(), big.size()), "");
    outputAbandon(id);
    EXPECT_EQ(read("keep.csv"), "earlier");
    EXPECT_TRUE(temporaries().empty());

    // The same file can be opened again after the abandon. This time the output is ended through
    // outputFinishAll, and its id is used once more afterwards.
    id = open(at("keep.csv"), line);
    ASSERT_GE(id, 0) << line;
    EXPECT_EQ(outputFinishAll(false).size(), 0u);
    EXPECT_EQ(read("keep.csv"), "earlier");
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(outputCommit(id), "") << "an abandoned output commits nothing";
    EXPECT_EQ(read("keep.csv"), "earlier");

    // Opened but never written (its owner never got to it): not committed as an empty file.
    id = open(at("keep.csv"), line);
    ASSERT_GE(id, 0) << line;
    EXPECT_EQ(outputFinishAll(true).size(), 0u);
    EXPECT_EQ(read("keep.csv"), "earlier");
    EXPECT_TRUE(temporaries().empty());
}

// Each row: a path that must be refused at open, a piece of the reason, and nothing changed.
TEST_F(OutputFileTest, RefusedTargets) {
    put("file.txt", "text");
    put("linked.csv", "text");
    // Putting a new file in place of linked.csv would leave second-name.csv with the old text,
    // since the two names would no longer share one file.
    fs::create_hard_link(at("linked.csv"), at("second-name.csv"));
    fs::create_symlink("missing.csv", at("dangling.csv"));
    fs::create_symlink("dangling.csv", at("to-dangling.csv"));
    fs::create_directory(at("dir"));
    fs::create_symlink("loop-b", at("loop-a"));
    fs::create_symlink("loop-a", at("loop-b"));
    // A blocking open for writing would wait here for a reader, so the expected refusal also shows
    // that outputOpen returns at once.
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    const struct {
        std::string path, reason;
    } rows[] = {
        {"", "no file name"},
        {at("missing/x.csv"), "No such file or directory"},
        {at("file.txt/x.csv"), "Not a directory"},
        {at("dir"), "Is a directory"},
        {at("dir/"), "Is a directory"},
        {at("new/"), "Is a directory"},
        {at("linked.csv"), "2 hard links"},
        {at("dangling.csv"), "symbolic link to a file that does not exist"},
        {at("to-dangling.csv"), "symbolic link to a file that does not exist"},
        {at("loop-a"), "Too many levels of symbolic links"},
        {at("fifo"), "no process is reading it"},
        {at(std::string(256, 'n')), "File name too long"},
        {"/proc/self/festo-x", ""},
    };
    for (const auto& row : rows) {
        std::string line;
        EXPECT_EQ(open(row.path, line), -1) << row.path;
        // Position 0 makes this a prefix test; for the empty path the line must start with: cannot
        // write trace "": and then the reason.
        EXPECT_EQ(line.rfind("cannot write trace \"" + row.path + "\": ", 0), 0u) << line;
        // The /proc row has an empty reason, which is found in any line, so for that row the check
        // above is the one that counts.
        EXPECT_NE(line.find(row.reason), std::string::npos) << row.path << ": " << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    EXPECT_EQ(read("linked.csv"), "text");
    // Creating a file through the dangling link would have made its target, missing.csv.
    EXPECT_FALSE(fs::exists(at("missing.csv")));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(OutputFileTest, ReadOnlyFileIsRefusedUnlessThisProcessMayWriteIt) {
    put("read-only.csv", "old", 0444);
    std::string line;
    const int id = open(at("read-only.csv"), line);
    // Root passes the permission bits, so the expected outcome depends on who runs the test.
    if (geteuid() == 0) {
        ASSERT_GE(id, 0) << "root may write any file: " << line;
        EXPECT_EQ(outputCommit(id), "");
        EXPECT_EQ(fs::status(at("read-only.csv")).permissions(), fs::perms(0444));
    } else {
        EXPECT_EQ(id, -1);
        EXPECT_NE(line.find("Permission denied"), std::string::npos) << line;
        EXPECT_EQ(read("read-only.csv"), "old");
    }
}

TEST_F(OutputFileTest, TheSameFileForTwoOutputsIsRefused) {
    put("shared.csv", "old");
    fs::create_symlink("shared.csv", at("alias.csv"));
    // new.csv does not exist yet, so its spellings cannot be matched by comparing the files
    // themselves; what they share is the folder they lead to and the last name.
    const std::string pairs[][2] = {
        {at("shared.csv"), at("shared.csv")},
        {at("shared.csv"), at("alias.csv")},
        {at("new.csv"), dir.string() + "/./new.csv"},
        {at("new.csv"), dir.string() + "/../" + dir.filename().string() + "/new.csv"},
        {"/dev/null", "/dev/null"},
    };
    for (const auto& pair : pairs) {
        std::string line;
        const int first = outputOpen("screenshot", pair[0], line);
        ASSERT_GE(first, 0) << line;
        EXPECT_EQ(open(pair[1], line), -1) << pair[0] << " and " << pair[1];
        EXPECT_NE(line.find("another output writes the same file"), std::string::npos) << line;
        // Frees the file for the next pair: shared.csv and new.csv each come first in two rows.
        outputAbandon(first);
    }
    EXPECT_EQ(read("shared.csv"), "old");
    EXPECT_TRUE(temporaries().empty());
}

// Streams are written straight through and never replaced.
TEST_F(OutputFileTest, StreamsAreWrittenThroughAndStayWhatTheyWere) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    // With O_NONBLOCK the reading end opens without waiting for a writer. It has to come before
    // the output's open, which is refused when nobody reads.
    const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeWhole(at("fifo"), "rows\n"), "");
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_STREQ(got, "rows\n");
    close(reader);
    EXPECT_TRUE(fs::is_fifo(at("fifo")));

    fs::create_symlink("/dev/null", at("null-link"));
    EXPECT_EQ(writeWhole(at("null-link"), "discarded"), "");
    EXPECT_TRUE(fs::is_symlink(at("null-link")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    std::string line;
    const int full = open("/dev/full", line);
    ASSERT_GE(full, 0) << line;
    // /dev/full can be opened but takes no bytes. A single byte must already fail here, not sit in
    // a buffer until the commit.
    line = outputWrite(full, "x", 1);
    EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(OutputFileTest, AReaderThatQuitsIsAFailedWriteNotASignal) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    std::string line;
    const int id = open(at("fifo"), line);
    ASSERT_GE(id, 0) << line;
    close(reader);
    struct sigaction ignore {
    }, previous{};
    // By default SIGPIPE would end the test process. Ignored, it lets the write fail with an error
    // instead, and the earlier handling is restored before anything is checked.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    line = outputWrite(id, "x", 1);
    sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_NE(line.find("Broken pipe"), std::string::npos) << line;
}

// A folder renamed during the run takes its temporaries along: the commit writes the file
// there, under the folder's new name, and an abandon or a fatal signal's clean-up removes them
// there; nothing is made again at the old path.
TEST_F(OutputFileTest, TemporariesFollowTheirFolderWhenItIsRenamed) {
    fs::create_directory(at("run"));
    put("run/keep.csv", "earlier");
    std::string line;
    const int committed = open(at("run/new.csv"), line);
    ASSERT_GE(committed, 0) << line;
    const int abandoned = open(at("run/keep.csv"), line);
    ASSERT_GE(abandoned, 0) << line;
    const int removed = outputOpen("plot", at("run/plot.png"), line);
    ASSERT_GE(removed, 0) << line;
    // All three hold data in temporaries before the folder moves, and each is then ended in a
    // different way.
    for (const int id : {committed, abandoned, removed}) EXPECT_EQ(outputWrite(id, "rows\n", 5), "");
    fs::rename(at("run"), at("moved"));

    EXPECT_EQ(outputCommit(committed), "");
    EXPECT_EQ(read("moved/new.csv"), "rows\n");
    outputAbandon(abandoned);
    EXPECT_EQ(read("moved/keep.csv"), "earlier");
    // The other two outputs are already finished, so the temporary of plot.png is the one left for
    // this call.
    outputRemoveTemporariesNow();
    EXPECT_FALSE(fs::exists(at("moved/plot.png")));
    EXPECT_TRUE(temporaries().empty());
    EXPECT_FALSE(fs::exists(at("run")));
}

// A stream's first bytes go at once (a device that takes nothing fails at open); later ones
// wait for outputFlushStreams, a full buffer or the commit.
TEST_F(OutputFileTest, StreamsCollectRowsUntilTheyAreFlushed) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string line;
    const int id = open(at("fifo"), line);
    ASSERT_GE(id, 0) << line;
    char got[64] = {};
    EXPECT_EQ(outputWrite(id, "header\n", 7), "");
    EXPECT_EQ(::read(reader, got, sizeof got), 7) << "the first write at once";
    EXPECT_EQ(outputWrite(id, "row 1\n", 6), "");
    EXPECT_EQ(outputWrite(id, "row 2\n", 6), "");
    // On an empty FIFO a non-blocking read gives -1 while a writer is open; 0 would mean that the
    // output had closed it.
    EXPECT_EQ(::read(reader, got, sizeof got), -1) << "the rows wait";
    outputFlushStreams();
    EXPECT_EQ(::read(reader, got, sizeof got), 12);
    EXPECT_EQ(std::string(got, 12), "row 1\nrow 2\n");
    EXPECT_EQ(outputWrite(id, "row 3\n", 6), "");
    EXPECT_EQ(outputCommit(id), "");
    EXPECT_EQ(::read(reader, got, sizeof got), 6) << "the commit hands on the rest";
    close(reader);
}

TEST_F(OutputFileTest, RestartAfterCommitWritesTheFileAgain) {
    std::string line;
    const int id = outputOpen("screenshot", at("shot.png"), line);
    ASSERT_GE(id, 0) << line;
    EXPECT_EQ(outputWrite(id, "first", 5), "");
    EXPECT_EQ(outputRestart(id), "") << "before the commit: starts the temporary over";
    EXPECT_EQ(outputWrite(id, "second", 6), "");
    EXPECT_EQ(outputCommit(id), "");
    EXPECT_EQ(read("shot.png"), "second");
    // Changed between the two commits, so the second one must keep the mode the file has by then,
    // not the one it was first created with.
    chmod(at("shot.png").c_str(), 0600);
    EXPECT_EQ(outputRestart(id), "");
    EXPECT_EQ(outputWrite(id, "third", 5), "");
    // With true, an output that has been written is committed, here the one started again under
    // the same id.
    EXPECT_EQ(outputFinishAll(true).size(), 0u);
    EXPECT_EQ(read("shot.png"), "third");
    EXPECT_EQ(fs::status(at("shot.png")).permissions(), fs::perms(0600));
    EXPECT_TRUE(temporaries().empty());
}

}  // namespace
