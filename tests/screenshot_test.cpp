// PNG screenshots: what is written reads back as the same palette indices and palette, and a
// path that cannot be written gives a reason and leaves no file behind.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "output_file.h"
#include "png_codec.h"
#include "screen_config.h"

namespace fs = std::filesystem;

namespace {

// Filled by readPalettePng. The palette pointer refers to memory libpng owns and dangles once that
// function returns, so tests compare the copy in colours.
struct PngHeader {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_colorp palette = nullptr;
    int paletteSize = 0;
    // A PNG palette has at most 256 entries, so the copy loop cannot run past this array.
    Rgb colours[256] = {};
};

// Reads a palette PNG with one byte per pixel in `pixels` (room for width * height). Holds the
// setjmp for libpng's errors, so nothing here has a destructor. False if it is no such PNG.
bool readPalettePng(std::FILE* file, PngHeader* header, std::uint8_t* pixels, std::size_t room) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Returns 0 on the first pass; a later libpng error jumps back here with a nonzero value. Both
    // png and info are set before this point and not changed after it, so they are still valid to
    // destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colourType, nullptr, nullptr,
                 nullptr);
    // Checked before any row is read, since png_read_row knows nothing of the buffer's size. The
    // product is taken in size_t so that large dimensions do not wrap at 32 bits.
    bool fits = header->colourType == PNG_COLOR_TYPE_PALETTE && std::size_t(header->width) * header->height <= room &&
                png_get_PLTE(png, info, &header->palette, &header->paletteSize) != 0;
    if (fits) {
        for (int i = 0; i < header->paletteSize; ++i)
            header->colours[i] = Rgb{header->palette[i].red, header->palette[i].green, header->palette[i].blue};
        // Must come before the first row is read. At 4 bits a 37-pixel row would otherwise arrive
        // as 19 bytes, two pixels in each.
        png_set_packing(png);  // one palette index per byte
        for (png_uint_32 y = 0; y < header->height; ++y) png_read_row(png, pixels + y * header->width, nullptr);
        // Reads on to the end of the file's chunks, so a file cut off after its pixels also ends
        // in the error branch.
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return fits;
}

// Each test gets a fresh directory of its own, so entries(dir) shows exactly what that test and
// the code under test left there.
class Screenshot : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        std::string name = (fs::path(::testing::TempDir()) / "festo-screenshot-XXXXXX").string();
        // mkdtemp replaces the X's in place, which is why name is a mutable string and is copied
        // to dir only afterwards.
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = name;
    }
    void TearDown() override {
        // Entries cannot be removed from a directory its owner may not write to or search. This
        // covers dir alone, not directories below it.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    std::set<std::string> entries(const fs::path& in) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(in)) names.insert(entry.path().filename().string());
        return names;
    }
    // The screenshot as display.cpp writes it: an output opened for it, then the PNG.
    static std::string writePngTo(const Framebuffer& screen, const std::string& path) {
        std::string line;
        const int id = outputOpen("screenshot", path, line);
        // A negative id means the path was refused and line holds the reason; otherwise the result
        // is writePng's, empty on success.
        return id < 0 ? line : writePng(screen, id);
    }
    // Only the checks and the temporary that configureScreen makes; then abandoned.
    static std::string openOnly(const std::string& path) {
        std::string line;
        // The id is passed on even when the open was refused, so outputAbandon has to accept a
        // negative one.
        outputAbandon(outputOpen("screenshot", path, line));
        return line;
    }
    // Neighbouring pixels differ and each row is shifted by 3, so swapped half-bytes or misplaced
    // rows show up. Pixel (36, 8) gets (36 + 24) % 16 = 12.
    static Framebuffer allColours(int w, int h) {
        Framebuffer screen;
        screen.resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) screen.set(x, y, static_cast<std::uint8_t>((x + 3 * y) % 16));
        return screen;
    }
};

TEST_F(Screenshot, RoundTripKeepsEveryIndexAndThePalette) {
    // An odd width puts the last pixel of each row in a half-filled byte.
    const Framebuffer screen = allColours(37, 9);
    const std::string path = (dir / "shot.png").string();
    ASSERT_EQ(writePngTo(screen, path), "");

    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    PngHeader header;
    // 0xEE is no index from 0 to 15, so a pixel the reader never filled counts as wrong.
    std::vector<std::uint8_t> pixels(37 * 9, 0xEE);
    const bool read = readPalettePng(file, &header, pixels.data(), pixels.size());
    // Closed before the assertion, which would leave the test at once on failure.
    std::fclose(file);
    ASSERT_TRUE(read) << "not a palette PNG of the expected size";
    EXPECT_EQ(header.width, 37u);
    EXPECT_EQ(header.height, 9u);
    EXPECT_EQ(header.bitDepth, 4);
    ASSERT_EQ(header.paletteSize, 16);
    for (int i = 0; i < 16; ++i) {
        const Rgb want = defaultPalette()[i], got = header.colours[i];
        EXPECT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b)
            << "palette entry " << i << ": expected " << int(want.r) << "," << int(want.g) << "," << int(want.b)
            << " actual " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
    // Counts every mismatch, but only the first five are reported one by one.
    int wrong = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 37; ++x)
            if (pixels[std::size_t(y) * 37 + x] != screen.at(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): expected " << int(screen.at(x, y)) << " actual "
                              << int(pixels[std::size_t(y) * 37 + x]);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(entries(dir), std::set<std::string>{"shot.png"}) << "no temporary is left beside it";
}

TEST_F(Screenshot, ReplacesAnEarlierFileKeepingItsPermissions) {
    const fs::path path = dir / "shot.png";
    std::ofstream(path) << "an older file";
    ASSERT_EQ(writePngTo(allColours(320, 200), path.string()), "");
    std::ifstream in(path, std::ios::binary);
    std::string magic(8, '\0');
    in.read(magic.data(), 8);
    EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // With a mask of 022 this expects 0644; a file left at 0600 would fail.
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "not only its owner may read a screenshot";
    EXPECT_EQ(entries(dir), std::set<std::string>{"shot.png"});
}

TEST_F(Screenshot, OpeningAndAbandoningLeavesNothingBehind) {
    EXPECT_EQ(openOnly((dir / "new.png").string()), "");
    EXPECT_TRUE(entries(dir).empty());
    // A bare file name is in the current directory.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const std::string bare = openOnly("bare.png");
    // The current directory belongs to the whole process, so it is restored before the checks and
    // before TearDown deletes dir.
    fs::current_path(before);
    EXPECT_EQ(bare, "");
    EXPECT_TRUE(entries(dir).empty());
}

// Each bad path: the reason from both calls, and no file, temporary or target, anywhere near.
TEST_F(Screenshot, UnwritablePathsGiveTheReasonAndLeaveNoFile) {
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "plain") << "a file, not a directory";
    struct Case {
        std::string path;
        std::string reason;
    };
    // The reasons are the system's texts for ENOENT, EISDIR and ENOTDIR.
    const Case cases[] = {
        {(dir / "missing" / "shot.png").string(), "No such file or directory"},
        {(dir / "sub").string(), "Is a directory"},
        {(dir / "sub").string() + "/", "Is a directory"},
        {(dir / "plain" / "shot.png").string(), "Not a directory"},
    };
    const Framebuffer screen = allColours(320, 200);
    for (const Case& c : cases) {
        EXPECT_EQ(openOnly(c.path), "cannot write screenshot \"" + c.path + "\": " + c.reason);
        EXPECT_EQ(writePngTo(screen, c.path), "cannot write screenshot \"" + c.path + "\": " + c.reason);
    }
    // The outer parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(entries(dir), (std::set<std::string>{"plain", "sub"}));
    EXPECT_TRUE(entries(dir / "sub").empty());
}

// A write that fails half-way (here: past a file size limit) keeps the earlier file whole.
TEST_F(Screenshot, AFailedWriteLeavesTheEarlierFileAsItWas) {
    Framebuffer noise;
    noise.resize(320, 200);
    // A fixed seed gives the same pixels on each run. Random 4-bit values hardly compress: 320 x
    // 200 of them take about 32000 bytes.
    std::minstd_rand random(7);
    for (auto& p : noise.pixels) p = static_cast<std::uint8_t>(random() % 16);
    const fs::path path = dir / "shot.png";
    std::ofstream(path) << "the earlier screenshot";

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, because an ordinary user could not raise a lowered hard
    // limit again.
    small.rlim_cur = 4096;  // the noise compresses to far more
    // By default this signal kills the process; when ignored, the write fails with EFBIG instead.
    // It must be ignored before the limit applies.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = writePngTo(noise, path.string());
    // The limit covers every file the process writes, so it is lifted before any check can fail
    // and before later tests run. The handler goes back after it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(error, "cannot write screenshot \"" + path.string() + "\": File too large");
    std::ostringstream content;
    content << std::ifstream(path).rdbuf();
    EXPECT_EQ(content.str(), "the earlier screenshot");
    EXPECT_EQ(entries(dir), std::set<std::string>{"shot.png"}) << "the temporary is removed";
}

TEST_F(Screenshot, AReadOnlyDirectoryIsRefused) {
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    // Listing and lookup still work, but creating a file needs the missing write permission.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string probe = (locked / "probe").string();
    // Root is not bound by permission bits, so a trial write decides whether the refusal can be
    // tested here.
    if (std::FILE* f = std::fopen(probe.c_str(), "w")) {
        std::fclose(f);
        std::remove(probe.c_str());
        fs::permissions(locked, fs::perms::owner_all);
        GTEST_SKIP() << "this user (root?) may write into a read-only directory";
    }
    const std::string path = (locked / "shot.png").string();
    EXPECT_EQ(openOnly(path), "cannot write screenshot \"" + path + "\": Permission denied");
    EXPECT_EQ(writePngTo(allColours(320, 200), path), "cannot write screenshot \"" + path + "\": Permission denied");
    EXPECT_TRUE(entries(locked).empty());
    // TearDown restores rights on dir alone; a file left in a locked subdirectory could not be
    // removed.
    fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
