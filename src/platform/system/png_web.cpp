// png_web.cpp - the PNG pictures of the browser page: the screenshot through the browser's own
// encoder, offered as a download (web/page.js); no PNG is read or written otherwise.
//
// The page's counterpart of png_codec.cpp (the page has no build of libpng). The screenshot's
// pixels go to the page as RGBA at the screen's size, one pixel for one, so the picture holds
// exactly the screen as the native one does; the output's file is left unwritten (its
// temporary goes at the end). A picture scene
// (--scene FILE.png, and so the start chunk it might keep) and --save-scene are refused with a
// reason.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

#include "png_codec.h"

// clang-format off
EM_JS(void, festoOfferScreenshot, (const std::uint8_t* rgba, int width, int height), {
    globalThis.festoPage.offerScreenshot(HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
// clang-format on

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
std::string pngRead(const std::string& /*path*/, PngRgba& /*picture*/, const std::vector<std::string>& /*keywords*/) {
    return "the page reads no PNG files";
}

std::string pngWrite(const PngImage& /*image*/, int /*output*/) {
    return "the page writes no PNG files but the screenshot";
}
