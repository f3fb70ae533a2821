// png_codec.cpp - every PNG festo reads or writes, through libpng: the screenshot, the saved
// scene, the picture scenes.
//
// libpng reports errors by jumping (longjmp) back to a setjmp. Each direction has one function
// that holds that setjmp (decodePicture, encodeImage): nothing with a destructor lives in its
// frame, and everything libpng's callbacks change lives in a record outside it (PngInput,
// PngOutput), so the jump skips nothing that had to be undone.
//
// Reading is guarded against files made to cost memory or time: the side and pixel limits are
// libpng's user limits and our own check of the header, both before any row is allocated;
// ancillary chunks are skipped unstored (libpng's chunk limits stand behind that), but for the
// text chunks of the keywords the caller asks for, decoded into a fixed record; a regular
// file shorter than the least that deflate could pack the declared data into is
// refused at once; and the rows are decoded one at a time into a picture that grows with the
// rows that came, so a stream that stops early costs only what it sent. Interlaced pictures
// are read pass by pass without libpng's deinterlacing (which needs the whole image at its
// full depth): each pass row's pixels are placed where they belong.
//
// A text chunk of a keyword asked for reaches us raw, as every ancillary chunk does (libpng's own
// text readers would allocate whatever length a chunk declares, before its bytes come). So that
// libpng still decodes it, tEXt, zTXt and iTXt alike, that one chunk is written by libpng into a
// picture of its own in memory (1x1, the chunk before its data) and read back by libpng's text
// reader there, with libpng's chunk memory limit set to its size plus pngMaxTextChunkBytes: no
// text is decompressed beyond that.
#include "png_codec.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "output_file.h"
#include "process.h"
#include "program_end.h"

namespace {

// --- reading ------------------------------------------------------------------------------

// Deflate packs at most 1032 bytes into one (a run of 258-byte matches at a bit each or so):
// image data declared beyond that many times the bytes left in the file cannot be there.
constexpr std::uint64_t deflateMaxRatio = 1032;
constexpr int maxStoredChunks = 128;
constexpr const char* endedEarly = "the file ends before its picture does";
constexpr std::size_t chunkFrameBytes = 12;  // length, type and checksum around a chunk's data

// The file being read and the picture being built; everything libpng's callbacks touch.
struct PngInput {
    int fd = -1;
    bool stream = false;          // not a regular file: wait for bytes, at most pngStallMs
    std::uint64_t fileBytes = 0;  // a regular file's size
    std::uint64_t consumed = 0;   // bytes handed to libpng so far, the signature included
    char message[256] = "";
    png_uint_32 width = 0, height = 0;
    bool sixteen = false;        // the decoded rows' samples are 16 bits
    std::vector<png_byte> row;   // one decoded row of RGBA, 8 or 16 bits a sample
    PngRgba* picture = nullptr;  // grows by whole rows as they come
    // The text keywords to keep, and those kept: fixed records, since libpng's chunk callback
    // must not allocate (an exception cannot pass through libpng).
    const std::vector<std::string>* keywords = nullptr;
    struct Kept {
        char keyword[80];
        char chunk[5];
        char text[pngMaxTextBytes];
        std::size_t textBytes;
        char problem[128];
    };
    Kept kept[pngMaxTexts] = {};
    int keptCount = 0, textsFound = 0;
    // libpng's last warning about the file and where it came (consumed then): a warning inside a
    // text chunk kept (a wrong checksum) is that chunk's problem.
    char warning[128] = "";
    std::uint64_t warnedAt = 0;
};

void setMessage(PngInput& input, const char* text) { std::snprintf(input.message, sizeof input.message, "%s", text); }

// Waits until the stream has bytes (or has ended). Null, or why it will not have any. The
// break signals are held back between the look at the flag and the wait, which lets them in
// again (ppoll), so one that comes in between still wakes the wait at once.
const char* awaitBytes(PngInput& input) {
    sigset_t breaks, before;
    sigemptyset(&breaks);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&breaks, number);
    pollfd ready{input.fd, POLLIN, 0};
    const timespec stall{pngStallMs / 1000, 0};
    for (;;) {
        sigprocmask(SIG_BLOCK, &breaks, &before);
        const bool stop = breakSignalled();
        const int n = stop ? -1 : ::ppoll(&ready, 1, &stall, &before);
        const int error = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (stop) haltProgram(exitBreak);
        if (n > 0) return nullptr;
        if (n == 0) {
            std::snprintf(input.message, sizeof input.message,
                          "nothing came through it for %d s (no writer, or one that stopped writing)",
                          pngStallMs / 1000);
            return input.message;
        }
        if (error != EINTR) return std::strerror(error);
    }
}

// Fills `data` with `length` bytes. Null, or why they cannot be had; a break request ends the
// program here (exit 255), as at a key read.
const char* readExactly(PngInput& input, png_bytep data, std::size_t length) {
    while (length > 0) {
        if (breakSignalled()) haltProgram(exitBreak);
        if (input.stream)
            if (const char* why = awaitBytes(input)) return why;
        const ssize_t got = ::read(input.fd, data, length);
        if (got == 0) return endedEarly;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::strerror(errno);
        }
        data += got;
        length -= static_cast<std::size_t>(got);
        input.consumed += static_cast<std::uint64_t>(got);
    }
    return nullptr;
}

[[noreturn]] void onReadError(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    if (input->message[0] == '\0') setMessage(*input, message);
    png_longjmp(png, 1);
}

void onReadWarning(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(input->warning, sizeof input->warning, "%s", message);
    input->warnedAt = input->consumed;
}

void readBytes(png_structp png, png_bytep data, std::size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (const char* why = readExactly(*input, data, length)) {
        if (why != input->message) setMessage(*input, why);
        png_error(png, input->message);
    }
}

// The header's sides against festo's limits. False with the message set. Also after libpng
// refused the header for its user limits: the sides it read are in `info` by then.
bool sidesFit(png_structp png, png_infop info, PngInput& input) {
    input.width = png_get_image_width(png, info);
    input.height = png_get_image_height(png, info);
    const std::uint64_t pixels = std::uint64_t{input.width} * input.height;
    if (input.width <= pngMaxSide && input.height <= pngMaxSide && pixels <= pngMaxPixels) return true;
    std::snprintf(input.message, sizeof input.message,
                  "the picture is %ux%u, more than %u on a side or %llu pixels in all",
                  static_cast<unsigned>(input.width), static_cast<unsigned>(input.height),
                  static_cast<unsigned>(pngMaxSide), static_cast<unsigned long long>(pngMaxPixels));
    return false;
}

// A regular file must hold at least the declared image data packed as tightly as deflate
// can. False with the message set.
bool lengthFits(png_structp png, png_infop info, PngInput& input) {
    if (input.stream) return true;
    const std::uint64_t declared = std::uint64_t{png_get_rowbytes(png, info)} * input.height;
    const std::uint64_t left = input.fileBytes - std::min(input.fileBytes, input.consumed);
    if (left * deflateMaxRatio >= declared) return true;
    std::snprintf(input.message, sizeof input.message,
                  "the file is %llu bytes, too short for the data of a %ux%u picture (cut short?)",
                  static_cast<unsigned long long>(input.fileBytes), static_cast<unsigned>(input.width),
                  static_cast<unsigned>(input.height));
    return false;
}

std::uint8_t narrowSample(const png_byte* p) {
    const unsigned wide = static_cast<unsigned>(p[0]) << 8 | p[1];
    const unsigned narrow = (wide * 255 + 32767) / 65535;
    return static_cast<std::uint8_t>(wide != 0 && narrow == 0 ? 1 : narrow);
}

// Places the decoded row (`count` pixels of the pass) into picture row y, pixel x0 on, every
// `step` columns; grows the picture to hold row y first.
void placeRow(PngInput& input, png_uint_32 y, png_uint_32 x0, png_uint_32 step, png_uint_32 count) {
    std::vector<std::uint8_t>& pixels = input.picture->pixels;
    const std::size_t rowBytes = std::size_t{input.width} * 4;
    const std::size_t need = (std::size_t{y} + 1) * rowBytes;
    if (pixels.size() < need) {
        const std::size_t whole = rowBytes * input.height;
        if (pixels.capacity() < need) pixels.reserve(std::min(whole, std::max(need, 2 * pixels.capacity())));
        pixels.resize(need);
    }
    std::uint8_t* out = pixels.data() + std::size_t{y} * rowBytes;
    const png_byte* in = input.row.data();
    for (png_uint_32 i = 0; i < count; ++i) {
        std::uint8_t* p = out + std::size_t{x0 + i * step} * 4;
        for (int c = 0; c < 4; ++c) p[c] = input.sixteen ? narrowSample(in + std::ptrdiff_t{2} * c) : in[c];
        in += input.sixteen ? 8 : 4;
    }
}

// Every pass row of an interlaced picture (one pass of all rows otherwise), decoded as RGBA.
void readRows(png_structp png, PngInput& input, bool interlaced) {
    const int passes = interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(input.height, pass) : input.height;
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(input.width, pass) : input.width;
        if (rows == 0 || columns == 0) continue;  // libpng skips an empty pass too
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, input.row.data(), nullptr);
            const png_uint_32 y = interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
            const png_uint_32 x0 = interlaced ? PNG_COL_FROM_PASS_COL(0, pass) : 0;
            const png_uint_32 step = interlaced ? PNG_COL_FROM_PASS_COL(1, pass) - x0 : 1;
            placeRow(input, y, x0, step, columns);
        }
    }
}

// --- one text chunk, decoded by libpng in a picture of its own -----------------------------

// The picture that carries the chunk: its bytes, and where libpng reads in them.
struct TextPicture {
    png_byte bytes[pngMaxTextChunkBytes + 128];
    std::size_t size = 0, at = 0;
    char message[128] = "";  // libpng's last error or warning here
};

[[noreturn]] void onTextError(png_structp png, png_const_charp message) {
    auto* picture = static_cast<TextPicture*>(png_get_error_ptr(png));
    std::snprintf(picture->message, sizeof picture->message, "%s", message);
    png_longjmp(png, 1);
}

void onTextWarning(png_structp png, png_const_charp message) {
    auto* picture = static_cast<TextPicture*>(png_get_error_ptr(png));
    std::snprintf(picture->message, sizeof picture->message, "%s", message);
}

void writeTextBytes(png_structp png, png_bytep data, std::size_t length) {
    auto* picture = static_cast<TextPicture*>(png_get_io_ptr(png));
    if (length > sizeof picture->bytes - picture->size) png_error(png, "no room for the chunk");
    std::memcpy(picture->bytes + picture->size, data, length);
    picture->size += length;
}

void readTextBytes(png_structp png, png_bytep data, std::size_t length) {
    auto* picture = static_cast<TextPicture*>(png_get_io_ptr(png));
    if (length > picture->size - picture->at) png_error(png, endedEarly);
    std::memcpy(data, picture->bytes + picture->at, length);
    picture->at += length;
}

// Writes the signature, a 1x1 header, the chunk and an empty image data chunk, which is as far
// as a reader of the header and the chunks before the data reads. Holds the setjmp that the
// writer's errors jump back to: nothing with a destructor here.
bool writeTextPicture(png_structp png, png_infop info, const png_unknown_chunk& chunk, TextPicture& picture) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &picture, writeTextBytes, nullptr);
    png_set_IHDR(png, info, 1, 1, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_chunk(png, chunk.name, chunk.data, chunk.size);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), nullptr, 0);
    return true;
}

// Reads the picture's chunks before its data with libpng's text readers, within a chunk memory
// limit of the chunk's size plus pngMaxTextChunkBytes, and keeps the text or why there is none.
// Holds the reader's setjmp: nothing with a destructor here.
void readTextPicture(png_structp png, png_infop info, std::size_t chunkBytes, TextPicture& picture,
                     PngInput::Kept& kept) {
    if (setjmp(png_jmpbuf(png))) {
        std::snprintf(kept.problem, sizeof kept.problem, "%s", picture.message);
        return;
    }
    png_set_read_fn(png, &picture, readTextBytes);
    png_set_chunk_malloc_max(png, chunkBytes + pngMaxTextChunkBytes);
    png_read_info(png, info);
    png_textp texts = nullptr;
    if (png_get_text(png, info, &texts, nullptr) < 1) {
        std::snprintf(kept.problem, sizeof kept.problem, "%s", picture.message[0] ? picture.message : "no text");
        return;
    }
    const bool international = texts[0].compression >= PNG_ITXT_COMPRESSION_NONE;
    const std::size_t length = international ? texts[0].itxt_length : texts[0].text_length;
    if (length > pngMaxTextBytes) {
        std::snprintf(kept.problem, sizeof kept.problem, "the text is longer than %zu bytes", pngMaxTextBytes);
        return;
    }
    std::memcpy(kept.text, texts[0].text, length);
    kept.textBytes = length;
}

// libpng's message on a chunk starts with the chunk's name ("zTXt: ..."); the chunk is named
// beside it already.
void dropChunkName(PngInput::Kept& kept) {
    const std::size_t name = std::strlen(kept.chunk);
    if (std::strncmp(kept.problem, kept.chunk, name) != 0 || std::strncmp(kept.problem + name, ": ", 2) != 0) return;
    std::memmove(kept.problem, kept.problem + name + 2, std::strlen(kept.problem + name + 2) + 1);
}

void decodeText(const png_unknown_chunk& chunk, PngInput::Kept& kept) {
    TextPicture picture;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &picture, onTextError, onTextWarning);
    png_infop writerInfo = writer != nullptr ? png_create_info_struct(writer) : nullptr;
    const bool written = writerInfo != nullptr && writeTextPicture(writer, writerInfo, chunk, picture);
    png_destroy_write_struct(&writer, &writerInfo);
    png_structp reader =
        written ? png_create_read_struct(PNG_LIBPNG_VER_STRING, &picture, onTextError, onTextWarning) : nullptr;
    png_infop readerInfo = reader != nullptr ? png_create_info_struct(reader) : nullptr;
    if (readerInfo != nullptr) readTextPicture(reader, readerInfo, chunk.size, picture, kept);
    else std::snprintf(kept.problem, sizeof kept.problem, "%s", picture.message[0] ? picture.message : "no memory");
    png_destroy_read_struct(&reader, &readerInfo, nullptr);
    dropChunkName(kept);
    // zlib's word when the data stops, at its end or at the limit
    if (std::strcmp(kept.problem, "truncated") == 0)
        std::snprintf(kept.problem, sizeof kept.problem, "the compressed text ends early or is longer than %zu bytes",
                      pngMaxTextChunkBytes);
}

bool isTextChunk(const png_byte* name) {
    return std::memcmp(name, "tEXt", 4) == 0 || std::memcmp(name, "zTXt", 4) == 0 || std::memcmp(name, "iTXt", 4) == 0;
}

// Whether the chunk's data opens with one of the keywords asked for and the zero after it, as
// every form of a text chunk does.
bool hasWantedKeyword(const PngInput& input, const png_unknown_chunk& chunk) {
    return std::ranges::any_of(*input.keywords, [&](const std::string& keyword) {
        return chunk.size > keyword.size() && std::memcmp(chunk.data, keyword.data(), keyword.size()) == 0 &&
               chunk.data[keyword.size()] == 0;
    });
}

// libpng's callback for every ancillary chunk (read whole, within pngMaxChunkBytes): a text
// chunk of a wanted keyword is decoded into the next record, or kept with its problem; nothing
// is ever stored by libpng (1: handled).
int keepText(png_structp png, png_unknown_chunkp chunk) {
    auto& input = *static_cast<PngInput*>(png_get_user_chunk_ptr(png));
    const std::uint64_t chunkStart =
        input.consumed - std::min<std::uint64_t>(input.consumed, chunk->size + chunkFrameBytes);
    const bool warned = input.warning[0] != '\0' && input.warnedAt > chunkStart;
    if (!isTextChunk(chunk->name) || input.keywords == nullptr || !hasWantedKeyword(input, *chunk)) return 1;
    if (input.textsFound++ >= pngMaxTexts) return 1;
    PngInput::Kept& kept = input.kept[input.keptCount++];
    const auto* data = reinterpret_cast<const char*>(chunk->data);
    std::snprintf(kept.keyword, sizeof kept.keyword, "%s", data);
    std::memcpy(kept.chunk, chunk->name, 4);
    kept.chunk[4] = '\0';
    if (warned) std::snprintf(kept.problem, sizeof kept.problem, "%s", input.warning);
    else if (chunk->size > pngMaxTextChunkBytes)
        std::snprintf(kept.problem, sizeof kept.problem, "the chunk is %zu bytes, more than %zu", chunk->size,
                      pngMaxTextChunkBytes);
    else decodeText(*chunk, kept);
    dropChunkName(kept);
    return 1;
}

// Holds the setjmp that libpng's errors jump back to. False with the message set.
bool decodePicture(png_structp png, png_infop info, PngInput& input) {
    if (setjmp(png_jmpbuf(png))) {
        sidesFit(png, info, input);  // libpng's "Invalid IHDR data" says less
        return false;
    }
    png_set_read_fn(png, &input, readBytes);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, pngMaxSide, pngMaxSide);
    png_set_chunk_malloc_max(png, pngMaxChunkBytes);
    png_set_chunk_cache_max(png, maxStoredChunks);
    // Only IHDR, PLTE, tRNS, IDAT and IEND are needed; the rest is skipped, not stored.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (input.keywords != nullptr && !input.keywords->empty()) png_set_read_user_chunk_fn(png, &input, keepText);
    png_read_info(png, info);
    if (!sidesFit(png, info, input) || !lengthFits(png, info, input)) return false;
    // Room for the whole picture when the file can hold it, so it is not copied as it grows;
    // reserved, not touched, until the rows come.
    if (!input.stream) input.picture->pixels.reserve(std::size_t{input.width} * 4 * input.height);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    input.sixteen = png_get_bit_depth(png, info) == 16;
    input.row.resize(png_get_rowbytes(png, info));
    input.picture->width = static_cast<int>(input.width);
    input.picture->height = static_cast<int>(input.height);
    readRows(png, input, interlaced);
    png_read_end(png, info);  // with `info`, the chunks after the data reach keepText too
    return true;
}

// Opens without waiting for a FIFO's writer: the wait is readExactly's, bounded.
std::string openInput(const std::string& path, PngInput& input) {
    input.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (input.fd < 0) return std::string("cannot read it: ") + std::strerror(errno);
    struct stat st {};
    if (::fstat(input.fd, &st) != 0) return std::string("cannot read it: ") + std::strerror(errno);
    input.stream = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    input.fileBytes = static_cast<std::uint64_t>(st.st_size);
    return "";
}

std::string readPicture(const std::string& path, PngInput& input) {
    if (std::string line = openInput(path, input); !line.empty()) return line;
    png_byte signature[8];
    if (const char* why = readExactly(input, signature, sizeof signature)) {
        return why == endedEarly ? "not a PNG picture" : std::string("cannot read it: ") + why;
    }
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) return "not a PNG picture";
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, onReadError, onReadWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool decoded = info != nullptr && decodePicture(png, info, input);
    png_destroy_read_struct(&png, &info, nullptr);
    if (decoded) return "";
    return input.message[0] != '\0' ? input.message : "no memory to read it";
}

// --- writing ------------------------------------------------------------------------------

// Where libpng writes, and what went wrong before it jumped back to encodeImage's setjmp.
struct PngOutput {
    int id = -1;
    std::string failure;  // the output's failure line, when a write failed
    char message[256] = "";
};

[[noreturn]] void onWriteError(png_structp png, png_const_charp message) {
    auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::snprintf(output->message, sizeof output->message, "%s", message);
    png_longjmp(png, 1);
}

// True when the write failed; its line is kept. Its own frame, so that no string is alive in
// writeBytes when png_error jumps out of it.
bool writeFailed(PngOutput* output, png_bytep data, std::size_t length) {
    output->failure = outputWrite(output->id, data, length);
    return !output->failure.empty();
}

void writeBytes(png_structp png, png_bytep data, std::size_t length) {
    if (writeFailed(static_cast<PngOutput*>(png_get_io_ptr(png)), data, length)) png_error(png, "write error");
}

void flushBytes(png_structp) {}  // the output flushes at its commit

void onWriteWarning(png_structp, png_const_charp) {}

// Row y of the image at its bit depth, the leftmost pixel in the highest bits, the last byte
// padded with 0. The depth is a constant of each instance: the screenshot packs every pixel of
// the screen, and a division by a variable per pixel would double its time.
template <int depth>
void packRowAt(const std::uint8_t* pixels, int width, png_bytep row) {
    constexpr int perByte = 8 / depth;
    constexpr unsigned mask = (1u << depth) - 1;
    const int whole = width / perByte;
    for (int i = 0; i < whole; ++i, pixels += perByte) {
        unsigned byte = 0;
        for (int k = 0; k < perByte; ++k) byte = byte << depth | (pixels[k] & mask);
        row[i] = static_cast<png_byte>(byte);
    }
    if (const int rest = width % perByte; rest != 0) {
        unsigned byte = 0;
        for (int k = 0; k < rest; ++k) byte = byte << depth | (pixels[k] & mask);
        row[whole] = static_cast<png_byte>(byte << depth * (perByte - rest));
    }
}

void packRow(const PngImage& image, int y, png_bytep row) {
    const std::uint8_t* pixels = image.pixels + static_cast<std::size_t>(y) * image.rowStride;
    switch (image.bitDepth) {
        case 1: return packRowAt<1>(pixels, image.width, row);
        case 2: return packRowAt<2>(pixels, image.width, row);
        case 4: return packRowAt<4>(pixels, image.width, row);
        default: return packRowAt<8>(pixels, image.width, row);
    }
}

// Holds the setjmp that libpng's errors jump back to, so nothing with a destructor may live
// here (the jump would skip it) and nothing here changes after the setjmp. False on failure.
bool encodeImage(png_structp png, png_infop info, const PngImage& image, PngOutput* output, png_colorp palette,
                 png_textp texts, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, output, writeBytes, flushBytes);
    const int colourType = image.palette.empty() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) png_set_PLTE(png, info, palette, static_cast<int>(image.palette.size()));
    if (!image.texts.empty()) png_set_text(png, info, texts, static_cast<int>(image.texts.size()));
    // festo's pictures are long runs of one colour, which deflate's run-length strategy alone
    // packs nearly as tightly as its full search, in a fifth of the time: at 7680x4320 the
    // finished screen takes 67 KB instead of 50 KB, in 28 ms instead of 132 ms.
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        packRow(image, y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

std::vector<png_text> textChunks(const PngImage& image) {
    std::vector<png_text> texts(image.texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(image.texts[i].keyword.c_str());  // libpng only reads them
        texts[i].text = const_cast<char*>(image.texts[i].text.c_str());
        texts[i].text_length = image.texts[i].text.size();
    }
    return texts;
}

}  // namespace

std::string pngRead(const std::string& path, PngRgba& picture, const std::vector<std::string>& keywords) {
    picture = PngRgba{};
    PngInput input;
    input.picture = &picture;
    input.keywords = &keywords;
    std::string reason = readPicture(path, input);
    if (input.fd >= 0) ::close(input.fd);
    if (!reason.empty()) {
        picture = PngRgba{};
        return reason;
    }
    for (int i = 0; i < input.keptCount; ++i) {
        const PngInput::Kept& kept = input.kept[i];
        picture.texts.push_back({kept.keyword, kept.chunk, std::string(kept.text, kept.textBytes), kept.problem});
    }
    picture.textsFound = input.textsFound;
    return reason;
}

std::string pngWrite(const PngImage& image, int output) {
    std::vector<png_byte> row((static_cast<std::size_t>(image.width) * image.bitDepth + 7) / 8 + 1);
    std::vector<png_color> palette;
    for (const PngColour& c : image.palette) palette.push_back(png_color{c.red, c.green, c.blue});
    std::vector<png_text> texts = textChunks(image);
    PngOutput out;
    out.id = output;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, onWriteError, onWriteWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool created = info != nullptr;
    const bool written = created && encodeImage(png, info, image, &out, palette.data(), texts.data(), row.data());
    png_destroy_write_struct(&png, &info);  // sets both to null
    if (written) return "";
    if (!out.failure.empty()) return out.failure;
    // libpng's own allocations (malloc) failed, or it refused the image: either way no file.
    outputAbandon(output);
    if (!created || std::strstr(out.message, "memory")) runtimeError(exitOutOfMemory, "writePng");
    return "cannot encode the picture: " + std::string(out.message);
}

std::string writePng(const Framebuffer& screen, int id) {
    if (std::string line = outputRestart(id); !line.empty()) return line;
    std::vector<PngColour> palette;
    for (const Rgb& c : defaultPalette()) palette.push_back(PngColour{c.r, c.g, c.b});
    const PngImage image{screen.width, screen.height, screen.pixels.data(), screen.pitch, 4, palette, {}};
    if (std::string line = pngWrite(image, id); !line.empty()) return line;
    return outputCommit(id);
}
