// gif_decode.h - a GIF read back through giflib's decoder (DGifSlurp), for the tests of the
// recorder and of --record: each frame's delay, box, palette use and transparency, and the
// canvas after drawing it over the frames before, as a viewer plays it (or not, for long ones).
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framebuffer.h"
#include "gif_recorder.h"

// One decoded image, and the canvas after drawing it over the ones before.
struct GifFrame {
    PixelBox box;
    int delayCs = 0, transparent = NO_TRANSPARENT_COLOR, disposal = 0;
    bool localPalette = false;
    std::vector<std::uint8_t> canvas;
};

struct DecodedGif {
    std::string error;  // "" when giflib read the whole stream
    int width = 0, height = 0;
    std::vector<Rgb> palette;
    bool loops = false;  // the NETSCAPE2.0 extension asks for an endless loop
    std::vector<GifFrame> frames;
};

// The decoder's helpers.
namespace gifDecoding {
struct ReadCursor {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

inline int readBytes(GifFileType* gif, GifByteType* into, int count) {
    auto* cursor = static_cast<ReadCursor*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(count), cursor->bytes->size() - cursor->at);
    std::memcpy(into, cursor->bytes->data() + cursor->at, n);
    cursor->at += n;
    return static_cast<int>(n);
}

// DGifSlurp keeps the extensions before an image with that image.
inline bool hasLoopExtension(const GifFileType* gif) {
    if (gif->ImageCount == 0) return false;
    const SavedImage& first = gif->SavedImages[0];
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& name = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
            std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 && data.Bytes[0] == 1 &&
            data.Bytes[1] == 0 && data.Bytes[2] == 0)
            return true;
    }
    return false;
}

inline void drawFrame(const GifFileType* gif, const SavedImage& image, GifFrame& frame,
                      std::vector<std::uint8_t>& canvas, bool keepCanvas) {
    const GifImageDesc& d = image.ImageDesc;
    frame.box = {d.Left, d.Top, d.Left + d.Width - 1, d.Top + d.Height - 1};
    frame.localPalette = d.ColorMap != nullptr;
    if (!keepCanvas) return;
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            const int index = image.RasterBits[y * d.Width + x];
            if (index != frame.transparent && d.Left + x < gif->SWidth && d.Top + y < gif->SHeight)
                canvas[static_cast<std::size_t>((d.Top + y) * gif->SWidth + d.Left + x)] =
                    static_cast<std::uint8_t>(index);
        }
    frame.canvas = canvas;
}

}  // namespace gifDecoding

// The whole stream decoded, or `error` set to why it could not be. Without `canvases` the
// frames keep their boxes and timing only (a long recording's canvases would not fit in memory).
inline DecodedGif decodeGif(const std::vector<std::uint8_t>& bytes, bool canvases = true) {
    DecodedGif out;
    gifDecoding::ReadCursor cursor{&bytes};
    int code = 0;
    GifFileType* gif = DGifOpen(&cursor, gifDecoding::readBytes, &code);
    if (!gif) {
        out.error = std::string("DGifOpen: ") + GifErrorString(code);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = std::string("DGifSlurp: ") + GifErrorString(gif->Error);
    } else if (cursor.at != bytes.size()) {
        out.error = "bytes after the trailer";
    } else {
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        if (gif->SColorMap)
            for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
                const GifColorType& c = gif->SColorMap->Colors[i];
                out.palette.push_back({c.Red, c.Green, c.Blue});
            }
        out.loops = gifDecoding::hasLoopExtension(gif);
        std::vector<std::uint8_t> canvas(static_cast<std::size_t>(gif->SWidth * gif->SHeight), 0);
        for (int i = 0; i < gif->ImageCount; ++i) {
            GifFrame frame;
            GraphicsControlBlock control{};
            if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
                frame.delayCs = control.DelayTime;
                frame.transparent = control.TransparentColor;
                frame.disposal = control.DisposalMode;
            }
            gifDecoding::drawFrame(gif, gif->SavedImages[i], frame, canvas, canvases);
            out.frames.push_back(std::move(frame));
        }
    }
    DGifCloseFile(gif, &code);
    return out;
}
