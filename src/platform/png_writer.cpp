// png_writer.cpp - the screen as a 16-colour PNG file, and the check that one can be written.
//
// The image is palette-indexed at 4 bits per pixel with the default palette, so its pixel
// values are the screen's palette indices. It is written to a temporary file beside the
// target, flushed to disk, then renamed over the target: a reader never sees half a file, and
// a failed write leaves an earlier file of that name as it was.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

// Where libpng writes, and what went wrong before it jumped back to the setjmp in writeImage.
// The failing write's errno is kept at once, before anything else can change errno.
struct PngOutput {
    std::FILE* file = nullptr;
    int errorNumber = 0;
    char message[256] = "";
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::snprintf(output->message, sizeof output->message, "%s", message);
    png_longjmp(png, 1);
}

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, output->file) == length) return;
    output->errorNumber = errno ? errno : EIO;
    png_error(png, "write error");
}

void flushBytes(png_structp png) {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fflush(output->file) == 0) return;
    output->errorNumber = errno ? errno : EIO;
    png_error(png, "write error");
}

void onPngWarning(png_structp, png_const_charp) {}

// Two pixels per byte, the left one in the high nibble; a last pixel alone is followed by 0.
void packRow(const Framebuffer& screen, int y, png_bytep row) {
    const auto width = static_cast<std::size_t>(screen.width);
    const std::uint8_t* pixels = screen.row(y);
    const std::size_t pairs = width / 2;
    for (std::size_t i = 0; i < pairs; ++i)
        row[i] = static_cast<png_byte>((pixels[2 * i] & 15) << 4 | (pixels[2 * i + 1] & 15));
    if (width % 2 != 0) row[pairs] = static_cast<png_byte>((pixels[2 * pairs] & 15) << 4);
}

// Holds the setjmp that libpng's errors jump back to, so nothing with a destructor may live
// here (the jump would skip it) and nothing here changes after the setjmp. False on failure.
bool writeImage(png_structp png, png_infop info, const Framebuffer& screen, PngOutput* output, png_colorp palette,
                png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, output, writeBytes, flushBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width), static_cast<png_uint_32>(screen.height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    // The screen is long runs of one colour, which deflate's run-length strategy alone packs
    // nearly as tightly as its full search, in a fifth of the time: at 7680x4320 the finished
    // screen takes 67 KB instead of 50 KB, in 28 ms instead of 132 ms.
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (int y = 0; y < screen.height; ++y) {
        packRow(screen, y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string encodePng(const Framebuffer& screen, std::FILE* file) {
    std::vector<png_byte> row(static_cast<std::size_t>(screen.width + 1) / 2);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = png_color{defaultPalette()[i].r, defaultPalette()[i].g, defaultPalette()[i].b};
    PngOutput output;
    output.file = file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool created = info != nullptr;
    const bool written = created && writeImage(png, info, screen, &output, palette, row.data());
    png_destroy_write_struct(&png, &info);  // sets both to null
    if (written) return "";
    if (!created) return std::strerror(ENOMEM);
    return output.errorNumber ? std::strerror(output.errorNumber) : output.message;
}

namespace {

// mkstemp makes files readable by their owner only; a screenshot gets the usual permissions.
void giveUsualPermissions(int fd) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

std::string tempNameBeside(const std::string& path) { return path + ".tmp-XXXXXX"; }

// Checked first, or a path like "dir/" would get its temporary inside the directory; and an
// existing target that is not a regular file (a device, a FIFO) would be replaced by the
// rename rather than written: as root, "--screenshot /dev/null" would turn /dev/null into a
// PNG. "" when the target is a regular file or does not exist yet.
std::string unusableTarget(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return "";
    if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    return "";
}

}  // namespace

std::string writePng(const Framebuffer& screen, const std::string& path) {
    const auto failed = [&](const std::string& why) { return "cannot write screenshot \"" + path + "\": " + why; };
    if (const std::string why = unusableTarget(path); !why.empty()) return failed(why);
    std::string temp = tempNameBeside(path);
    const int fd = mkstemp(temp.data());
    if (fd < 0) return failed(std::strerror(errno));
    giveUsualPermissions(fd);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        close(fd);
        unlink(temp.c_str());
        return failed(std::strerror(error));
    }
    std::string why = encodePng(screen, file);
    if (why.empty() && (std::fflush(file) != 0 || fsync(fd) != 0)) why = std::strerror(errno);
    if (std::fclose(file) != 0 && why.empty()) why = std::strerror(errno);
    if (why.empty() && std::rename(temp.c_str(), path.c_str()) != 0) why = std::strerror(errno);
    if (!why.empty()) {
        unlink(temp.c_str());
        return failed(why);
    }
    return "";
}

std::string checkWritable(const std::string& path) {
    const auto failed = [&](const std::string& why) { return "cannot write \"" + path + "\": " + why; };
    if (path.empty()) return failed("no file name");
    if (const std::string why = unusableTarget(path); !why.empty()) return failed(why);
    // Trying is the only reliable test: access() ignores read-only mounts and ACLs.
    std::string temp = tempNameBeside(path);
    const int fd = mkstemp(temp.data());
    if (fd < 0) return failed(std::strerror(errno));
    close(fd);
    unlink(temp.c_str());
    return "";
}
