// png_image.h - PNG pictures for the program above the platform: read one into RGBA pixels,
// write one from palette indices or grey levels, with text chunks.
//
// Who calls it: the scenes (pngRead, for --scene FILE.png) and the scene editor (pngWrite, for
// --save-scene). The platform's own screenshot goes through the same code.
//
// Reading refuses, cheaply and before it allocates for the picture, what festo cannot use or
// what is no whole picture: more than pngMaxSide pixels on a side or pngMaxPixels in all, a
// regular file too short for the image data its header declares, a bad checksum, a file that
// ends early. Ancillary chunks (text, profiles, private ones) are skipped as they are read and
// never kept, whatever size they declare; libpng's own chunk limits (pngMaxChunkBytes) stand
// behind that. The one exception: the text chunks of keywords the caller names, in any of their
// three forms (tEXt, zTXt, iTXt compressed or not), before or after the image data, up to
// pngMaxTexts of them. libpng decodes each; a text longer than pngMaxTextBytes, a chunk longer
// than pngMaxTextChunkBytes, one whose checksum or compressed data is wrong, is kept with the
// reason instead of its text, and nothing is ever decompressed beyond a bound of that order.
// The rows are decoded one at a time, so a picture whose data stops early costs
// memory only for the rows that came.
//
// A FIFO or another stream is read as its writer writes. Waiting for bytes is bounded: when
// none come for pngStallMs (no writer, or a writer that stopped), the picture is refused. A
// break request (SIGINT, SIGTERM, SIGHUP) while it reads ends the program with exit code 255,
// as at a key read (haltProgram).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t pngMaxSide = 16384;
constexpr std::uint64_t pngMaxPixels = std::uint64_t{1} << 25;
constexpr std::uint32_t pngMaxChunkBytes = 8u << 20;
constexpr int pngStallMs = 10000;
constexpr int pngMaxTexts = 8;
constexpr std::size_t pngMaxTextBytes = 64;
constexpr std::size_t pngMaxTextChunkBytes = 1024;

// A text chunk to write: a keyword of 1 to 79 Latin-1 characters ("Software", "Comment"), its
// text.
struct PngText {
    std::string keyword, text;
};

// A text chunk read: its keyword, the form it came in ("tEXt", "zTXt" or "iTXt"), and either its
// text or, when that could not be had, the reason ("" when it could): "the text is longer than
// 64 bytes", "the chunk is 2000 bytes, more than 1024", "CRC error", or libpng's word on the
// compressed data.
struct PngTextRead {
    std::string keyword, chunk, text, problem;
};

// A picture read: width x height pixels, row after row, 4 bytes each (red, green, blue,
// alpha). Every colour type and depth comes out so: palettes and grey are expanded, a tRNS
// chunk becomes alpha, no alpha is 255. Samples of 16 bits are rounded to 8, except that a
// sample that is not 0 never reads as 0, so black and full transparency stay exact.
struct PngRgba {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<PngTextRead> texts;  // the text chunks kept (pngRead's `keywords`), in file order
    int textsFound = 0;              // the text chunks of those keywords, the kept ones and any beyond
};

// Reads the PNG file at `path` into `picture`. "" or the reason, without the file's name:
// "cannot read it: <system error>", "not a PNG picture", a size refused, or what is wrong
// with the file. The text chunks whose keyword is one of `keywords` go to picture.texts, the
// first pngMaxTexts of them; a text chunk that cannot be decoded refuses nothing of the picture,
// it comes with its problem.
std::string pngRead(const std::string& path, PngRgba& picture, const std::vector<std::string>& keywords = {});

struct PngColour {
    std::uint8_t red = 0, green = 0, blue = 0;
};

// A picture to write, one byte a pixel: a palette index when `palette` is given, else a grey
// level from 0 to 2^bitDepth - 1 (at 1 bit, 0 black and 1 white). The pixels are not copied:
// row y starts at pixels + y * rowStride and holds `width` bytes; only the low bitDepth bits
// of each are written.
struct PngImage {
    int width = 0, height = 0;
    const std::uint8_t* pixels = nullptr;
    std::size_t rowStride = 0;
    int bitDepth = 8;                // 1, 2, 4 or 8
    std::vector<PngColour> palette;  // empty: grey; else at most 2^bitDepth colours
    std::vector<PngText> texts;
};

// Writes `image` as a PNG into output `output` (outputOpen, outputs.h), from where the output
// is, without committing it. "" or the output's failure line; an image libpng refuses
// abandons the output and says why. No memory for the encoder ends the run as a runtime
// error (203 at writePng).
std::string pngWrite(const PngImage& image, int output);
