// png_writer.cpp - the screen as a 16-colour PNG file, written through an output.
//
// The image is palette-indexed at 4 bits per pixel with the default palette, so its pixel
// values are the screen's palette indices. The output (output_file.h) makes the file appear
// whole or not at all.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output_file.h"
#include "png_writer.h"
#include "program_end.h"

namespace {

// Where libpng writes, and what went wrong before it jumped back to the setjmp in writeImage.
struct PngOutput {
    int id = -1;
    std::string failure;  // the output's failure line, when a write failed
    char message[256] = "";
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::snprintf(output->message, sizeof output->message, "%s", message);
    png_longjmp(png, 1);
}

// True when the write failed; its line is kept. Its own frame, so that no string is alive in
// writeBytes when png_error jumps out of it.
bool writeFailed(PngOutput* output, png_bytep data, png_size_t length) {
    output->failure = outputWrite(output->id, data, length);
    return !output->failure.empty();
}

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    if (writeFailed(static_cast<PngOutput*>(png_get_io_ptr(png)), data, length)) png_error(png, "write error");
}

void flushBytes(png_structp) {}  // the output flushes at its commit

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

// "" or the output's failure line; runs out of memory as a runtime error.
std::string encodePng(const Framebuffer& screen, int id) {
    std::vector<png_byte> row(static_cast<std::size_t>(screen.width + 1) / 2);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = png_color{defaultPalette()[i].r, defaultPalette()[i].g, defaultPalette()[i].b};
    PngOutput output;
    output.id = id;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool created = info != nullptr;
    const bool written = created && writeImage(png, info, screen, &output, palette, row.data());
    png_destroy_write_struct(&png, &info);  // sets both to null
    if (written) return "";
    if (!output.failure.empty()) return output.failure;
    // libpng's own allocations (malloc) failed, or it refused the image: either way no file.
    outputAbandon(id);
    if (!created || std::strstr(output.message, "memory")) runtimeError(exitOutOfMemory, "writePng");
    return "cannot encode the screenshot: " + std::string(output.message);
}

}  // namespace

std::string writePng(const Framebuffer& screen, int id) {
    if (std::string line = outputRestart(id); !line.empty()) return line;
    if (std::string line = encodePng(screen, id); !line.empty()) return line;
    return outputCommit(id);
}
