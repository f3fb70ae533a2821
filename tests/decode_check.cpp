// decode_check.cpp - festo_decode FILE...: each PNG or GIF read through its library's own
// decoder, every pixel of it, for the shell tests that check what a run left behind.
//
// Prints one line a file: "png WIDTHxHEIGHT" or "gif WIDTHxHEIGHT IMAGES", or "bad: <why>" and
// then exits 1. A GIF is read image after image, row after row (no whole recording in memory),
// up to its trailer, and nothing may follow the trailer.
#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string checkPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::string("bad: ") + image.message;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::string("bad: ") + image.message;
    }
    return "png " + std::to_string(image.width) + "x" + std::to_string(image.height);
}

struct Cursor {
    const std::vector<unsigned char>* bytes;
    std::size_t at = 0;
};

int readBytes(GifFileType* gif, GifByteType* into, int count) {
    auto* cursor = static_cast<Cursor*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(count), cursor->bytes->size() - cursor->at);
    std::memcpy(into, cursor->bytes->data() + cursor->at, n);
    cursor->at += n;
    return static_cast<int>(n);
}

// Every record up to the trailer; the images' rows decoded and dropped.
std::string walkGif(GifFileType* gif, const Cursor& cursor) {
    int images = 0;
    std::vector<GifPixelType> row;
    for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
        if (DGifGetRecordType(gif, &type) != GIF_OK) return std::string("bad: ") + GifErrorString(gif->Error);
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) return std::string("bad: ") + GifErrorString(gif->Error);
            const GifImageDesc& d = gif->Image;
            if (d.Left + d.Width > gif->SWidth || d.Top + d.Height > gif->SHeight) return "bad: an image outside";
            row.resize(static_cast<std::size_t>(d.Width));
            for (int y = 0; y < d.Height; ++y)
                if (DGifGetLine(gif, row.data(), d.Width) != GIF_OK)
                    return std::string("bad: ") + GifErrorString(gif->Error);
            ++images;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return std::string("bad: ") + GifErrorString(gif->Error);
            while (block)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return std::string("bad: ") + GifErrorString(gif->Error);
        }
    }
    // The trailer byte is read with the record type; nothing may come after it.
    if (cursor.at != cursor.bytes->size()) return "bad: bytes after the trailer";
    if (images == 0) return "bad: no image";
    return "gif " + std::to_string(gif->SWidth) + "x" + std::to_string(gif->SHeight) + " " + std::to_string(images);
}

std::string checkGif(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Cursor cursor{&bytes};
    int code = 0;
    GifFileType* gif = DGifOpen(&cursor, readBytes, &code);
    if (!gif) return std::string("bad: ") + GifErrorString(code);
    std::string line = walkGif(gif, cursor);
    DGifCloseFile(gif, &code);
    return line;
}

std::string check(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[6] = {};
    in.read(magic, sizeof magic);
    if (std::memcmp(magic, "\x89PNG", 4) == 0) return checkPng(path);
    if (std::memcmp(magic, "GIF89a", 6) == 0 || std::memcmp(magic, "GIF87a", 6) == 0) return checkGif(path);
    return "bad: neither a PNG nor a GIF";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string line = check(argv[i]);
        std::printf("%s\n", line.c_str());
        if (line.rfind("bad", 0) == 0) return 1;
    }
    return 0;
}
