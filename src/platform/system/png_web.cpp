// png_web.cpp - the PNG pictures of the browser page, through the browser's own PNG decoder and
// encoder (web/page.js): the screenshot, offered as a download, the picture scenes read and the
// drawn scene written.
//
// The page's counterpart of png_codec.cpp (the page has no build of libpng). The screenshot's
// pixels go to the page as RGBA at the screen's size, one pixel for one, so the picture holds
// exactly the screen as the native one does; the output's file is left unwritten (its
// temporary goes at the end).
//
// Reading checks here, before anything is decoded, what the native reader checks of a file
// (png_image.h): the signature, a header whose sides are within pngMaxSide and pngMaxPixels
// (and, in the page, within the largest screen's),
// a file long enough for the image data its header declares packed as tightly as deflate can,
// and every chunk whole up to the end chunk. Only then does the browser decode it, into a
// picture of the declared size and no more, so a compression bomb costs no more memory than
// the picture it declares. Text chunks are read in their plain form (tEXt) only; a compressed
// one of a keyword asked for is kept with the reason instead of its text. Writing goes through
// the browser's encoder (8-bit RGBA): the pixels are the same, the text chunks are not kept.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "output_file.h"
#include "png_codec.h"
#include "screen_config.h"

// clang-format off
EM_JS(void, festoOfferScreenshot, (const std::uint8_t* rgba, int width, int height), {
    globalThis.festoPage.offerScreenshot(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
// 0: the picture's pixels are in rgba; otherwise the browser could not decode it.
EM_ASYNC_JS(int, festoDecodePng, (const std::uint8_t* bytes, int size, std::uint8_t* rgba, int width, int height), {
    return await globalThis.festoPage.decodePng(HEAPU8.slice(bytes, bytes + size), rgba, width, height);
});
// The PNG's length, or 0 when the browser could not encode it; festoTakeEncoded copies it out.
EM_ASYNC_JS(int, festoEncodePng, (const std::uint8_t* rgba, int width, int height), {
    return await globalThis.festoPage.encodePng(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, festoTakeEncoded, (std::uint8_t* bytes), { globalThis.festoPage.takeEncoded(bytes); });
// clang-format on

namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// As the native reader's: deflate packs at most 1032 bytes into one.
constexpr std::uint64_t deflateMaxRatio = 1032;
constexpr const char* endedEarly = "the file ends before its picture does";

std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The file's bytes, or why they cannot be had.
std::string readWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::string("cannot read it: ") + std::strerror(errno);
    std::uint8_t block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? "cannot read it: a read failed" : "";
}

// The samples a pixel has in each colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA).
int channelsOf(int colourType) {
    switch (colourType) {
        case 0:
        case 3: return 1;
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 0;
    }
}

struct Header {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colourType = 0;
};

// A plain text chunk of a keyword asked for, into the picture's texts; a compressed one with
// the reason.
void keepText(const char* chunk, const std::uint8_t* data, std::uint32_t length,
              const std::vector<std::string>& keywords, PngRgba& picture) {
    const auto* text = reinterpret_cast<const char*>(data);
    const std::size_t keywordLength = strnlen(text, length);
    const std::string keyword(text, keywordLength);
    if (keywordLength == length || std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) return;
    if (picture.textsFound++ >= pngMaxTexts) return;
    PngTextRead kept{keyword, chunk, "", ""};
    if (std::strcmp(chunk, "tEXt") != 0) kept.problem = "the page reads no compressed text";
    else if (length - keywordLength - 1 > pngMaxTextBytes)
        kept.problem = "the text is longer than " + std::to_string(pngMaxTextBytes) + " bytes";
    else kept.text.assign(text + keywordLength + 1, length - keywordLength - 1);
    picture.texts.push_back(kept);
}

// The header's sides and the file's length against the declared data, as the native reader
// checks them. "" or the reason.
std::string headerFits(const Header& header, std::uint64_t fileBytes, std::uint64_t afterHeader) {
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (header.width == 0 || header.height == 0) return "IHDR: invalid image size";
    if (header.width > pngMaxSide || header.height > pngMaxSide || pixels > pngMaxPixels) {
        char line[160];
        std::snprintf(line, sizeof line, "the picture is %ux%u, more than %u on a side or %llu pixels in all",
                      static_cast<unsigned>(header.width), static_cast<unsigned>(header.height),
                      static_cast<unsigned>(pngMaxSide), static_cast<unsigned long long>(pngMaxPixels));
        return line;
    }
    // A scene larger than the largest screen shows nothing more than one of that size: the page,
    // whose memory is a tab's, takes none larger.
    if (header.width > maxScreenWidth || header.height > maxScreenHeight) {
        char line[160];
        std::snprintf(line, sizeof line, "the picture is %ux%u, larger than the largest screen, %dx%d",
                      static_cast<unsigned>(header.width), static_cast<unsigned>(header.height), maxScreenWidth,
                      maxScreenHeight);
        return line;
    }
    const int channels = channelsOf(header.colourType);
    if (channels == 0 ||
        (header.depth != 1 && header.depth != 2 && header.depth != 4 && header.depth != 8 && header.depth != 16))
        return "IHDR: invalid colour type or bit depth";
    const std::uint64_t rowBytes = (std::uint64_t{header.width} * channels * header.depth + 7) / 8 + 1;
    if ((fileBytes - afterHeader) * deflateMaxRatio >= rowBytes * header.height) return "";
    char line[160];
    std::snprintf(line, sizeof line, "the file is %llu bytes, too short for the data of a %ux%u picture (cut short?)",
                  static_cast<unsigned long long>(fileBytes), static_cast<unsigned>(header.width),
                  static_cast<unsigned>(header.height));
    return line;
}

// The chunks from the header to the end chunk, each whole; the header's sides into `header`
// and the text chunks asked for into the picture. "" or the reason.
std::string walkChunks(const std::vector<std::uint8_t>& bytes, const std::vector<std::string>& keywords, Header& header,
                       PngRgba& picture) {
    std::size_t at = sizeof signature;
    bool first = true;
    for (;;) {
        if (bytes.size() - at < 12) return endedEarly;
        const std::uint32_t length = bigEndian(&bytes[at]);
        char type[5] = {};
        std::memcpy(type, &bytes[at + 4], 4);
        if (length > bytes.size() - at - 12) return endedEarly;
        const std::uint8_t* data = &bytes[at + 8];
        if (first) {
            if (std::strcmp(type, "IHDR") != 0 || length != 13) return "IHDR: missing or not the first chunk";
            header = Header{bigEndian(data), bigEndian(data + 4), data[8], data[9]};
            if (std::string reason = headerFits(header, bytes.size(), at + 12 + length); !reason.empty()) return reason;
            first = false;
        }
        if (std::strcmp(type, "tEXt") == 0 || std::strcmp(type, "zTXt") == 0 || std::strcmp(type, "iTXt") == 0)
            keepText(type, data, length, keywords, picture);
        at += 12 + std::size_t{length};
        if (std::strcmp(type, "IEND") == 0) return "";
    }
}
}  // namespace

std::string writePng(const Framebuffer& screen, int /*id*/) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height) *
                                   4);
    const auto& palette = defaultPalette();
    std::size_t at = 0;
    for (int y = 0; y < screen.height; ++y) {
        const std::uint8_t* row = screen.pixels.data() + static_cast<std::size_t>(y) * screen.pitch;
        for (int x = 0; x < screen.width; ++x, at += 4) {
            const Rgb& c = palette[row[x] & 15];
            rgba[at] = c.r, rgba[at + 1] = c.g, rgba[at + 2] = c.b, rgba[at + 3] = 255;
        }
    }
    festoOfferScreenshot(rgba.data(), screen.width, screen.height);
    return "";
}

// As the native reader's, the reason names no file: the caller does.
std::string pngRead(const std::string& path, PngRgba& picture, const std::vector<std::string>& keywords) {
    std::vector<std::uint8_t> bytes;
    if (std::string reason = readWhole(path, bytes); !reason.empty()) return reason;
    if (bytes.size() < sizeof signature || std::memcmp(bytes.data(), signature, sizeof signature) != 0)
        return "not a PNG picture";
    Header header;
    if (std::string reason = walkChunks(bytes, keywords, header, picture); !reason.empty()) return reason;
    std::vector<std::uint8_t> pixels(std::size_t{header.width} * header.height * 4);
    if (festoDecodePng(bytes.data(), static_cast<int>(bytes.size()), pixels.data(), static_cast<int>(header.width),
                       static_cast<int>(header.height)) != 0)
        return "the browser cannot decode it (a damaged picture)";
    picture.width = static_cast<int>(header.width);
    picture.height = static_cast<int>(header.height);
    picture.pixels = std::move(pixels);
    return "";
}

std::string pngWrite(const PngImage& image, int output) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    const unsigned most = (1u << image.bitDepth) - 1;
    std::size_t at = 0;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels + static_cast<std::size_t>(y) * image.rowStride;
        for (int x = 0; x < image.width; ++x, at += 4) {
            const unsigned value = row[x] & most;
            if (image.palette.empty()) {
                const auto grey = static_cast<std::uint8_t>(value * 255 / most);
                rgba[at] = grey, rgba[at + 1] = grey, rgba[at + 2] = grey;
            } else {
                const PngColour& c = image.palette[std::min<std::size_t>(value, image.palette.size() - 1)];
                rgba[at] = c.red, rgba[at + 1] = c.green, rgba[at + 2] = c.blue;
            }
            rgba[at + 3] = 255;
        }
    }
    const int size = festoEncodePng(rgba.data(), image.width, image.height);
    if (size <= 0) {
        outputAbandon(output);
        return "cannot encode the picture: the browser's encoder refused it";
    }
    std::vector<std::uint8_t> encoded(static_cast<std::size_t>(size));
    festoTakeEncoded(encoded.data());
    return outputWrite(output, encoded.data(), encoded.size());
}
