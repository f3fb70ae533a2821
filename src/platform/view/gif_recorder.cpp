// gif_recorder.cpp - frames of changed boxes, timed by the paced clock, encoded by giflib.
//
// The open frame is written only when its end is known: when a picture 20 ms or more after
// its start arrives, or at gifEnd. So the recorder holds two canvases, what the written frames
// show and the latest picture, and the box where they may differ. Memory that cannot be had
// ends the run through the program's new-handler (runtime error 203), so nothing here waits
// for an exception.
#include "gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "framebuffer.h"

namespace {

constexpr std::uint64_t minFrameUs = 20000;
constexpr std::uint64_t usPerCentisecond = 10000;
constexpr int maxDelayCs = 65535;  // a GIF delay is 16 bits

bool isEmpty(const PixelBox& box) { return box.x1 > box.x2 || box.y1 > box.y2; }

PixelBox unite(const PixelBox& a, const PixelBox& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

PixelBox wholeCanvas(const GifRecorder& r) { return {0, 0, r.width - 1, r.height - 1}; }

PixelBox clipToCanvas(const GifRecorder& r, const PixelBox& box) {
    return {std::max(box.x1, 0), std::max(box.y1, 0), std::min(box.x2, r.width - 1), std::min(box.y2, r.height - 1)};
}

std::size_t offsetOf(const GifRecorder& r, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x);
}

// The bounding box of the pixels inside `box` (clipped) where canvases a and b differ.
PixelBox differing(const GifRecorder& r, const std::uint8_t* a, const std::uint8_t* b, const PixelBox& box) {
    PixelBox found;
    if (isEmpty(box)) return found;
    for (int y = box.y1; y <= box.y2; ++y) {
        const std::uint8_t* rowA = a + offsetOf(r, 0, y);
        const std::uint8_t* rowB = b + offsetOf(r, 0, y);
        int x1 = box.x1, x2 = box.x2;
        if (std::memcmp(rowA + x1, rowB + x1, static_cast<std::size_t>(x2 - x1) + 1) == 0) continue;
        while (rowA[x1] == rowB[x1]) ++x1;
        while (rowA[x2] == rowB[x2]) --x2;
        found = unite(found, {x1, y, x2, y});
    }
    return found;
}

void copyBox(const GifRecorder& r, const std::uint8_t* from, std::uint8_t* to, const PixelBox& box) {
    const auto length = static_cast<std::size_t>(box.x2 - box.x1) + 1;
    for (int y = box.y1; y <= box.y2; ++y) {
        const std::size_t at = offsetOf(r, box.x1, y);
        std::memcpy(to + at, from + at, length);
    }
}

// The paced time since the first picture, in whole hundredths of a second, rounded.
std::uint64_t centisecondsSinceFirst(const GifRecorder& r, std::uint64_t timeUs) {
    return (timeUs - r.firstUs + usPerCentisecond / 2) / usPerCentisecond;
}

// A failure of giflib, or of the write underneath it; kept as the recorder's error.
std::string fail(GifRecorder& r, const char* what) {
    if (r.sink && r.sink->failed) {
        r.error = "cannot write the GIF recording";
    } else {
        const char* reason = r.gif ? GifErrorString(r.gif->Error) : nullptr;
        r.error = std::string(what) + (reason ? std::string(": ") + reason : std::string());
    }
    return r.error;
}

// giflib's OutputFunc. A recorder being released without finishing has no sink (see GifCloser).
int writeBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* sink = static_cast<GifSink*>(gif->UserData);
    if (!sink || count <= 0) return count;
    if (sink->failed) return 0;
    if (sink->write(sink->user, bytes, static_cast<std::size_t>(count))) return count;
    sink->failed = true;
    return 0;
}

// The application extension that makes viewers play the animation over and over.
bool putLoopForever(GifFileType* gif) {
    static constexpr GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static constexpr GifByteType loop[] = {1, 0, 0};  // sub-block 1: repeat count 0, forever
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof name, name) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool putScreen(GifRecorder& r) {
    std::array<GifColorType, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb& c = defaultPalette()[i];
        colours[i] = {c.r, c.g, c.b};
    }
    ColorMapObject* palette = GifMakeMapObject(16, colours.data());
    if (!palette) return false;
    EGifSetGifVersion(r.gif.get(), true);
    // EGifPutScreenDesc keeps a copy of the palette.
    const bool ok = EGifPutScreenDesc(r.gif.get(), r.width, r.height, 8, 0, palette) == GIF_OK;
    GifFreeMapObject(palette);
    return ok && putLoopForever(r.gif.get());
}

// An index that no changed pixel of the box uses, for the frame to declare transparent; or
// NO_TRANSPARENT_COLOR when every pixel changed, or all 16 are used.
int transparentIndexFor(const GifRecorder& r, const PixelBox& box, std::size_t width) {
    std::array<bool, 256> used{};
    bool allChanged = true;
    for (int y = box.y1; y <= box.y2; ++y) {
        const std::uint8_t* now = r.latest.data() + offsetOf(r, box.x1, y);
        const std::uint8_t* before = r.shown.data() + offsetOf(r, box.x1, y);
        if (std::memcmp(now, before, width) == 0) {
            allChanged = false;
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) {
            if (now[x] != before[x]) used[now[x]] = true;
            else allChanged = false;
        }
    }
    if (allChanged) return NO_TRANSPARENT_COLOR;
    for (int index = 0; index < 16; ++index)
        if (!used[static_cast<std::size_t>(index)]) return index;
    return NO_TRANSPARENT_COLOR;
}

// Moves the box of the latest picture into r.frame and r.shown. Changed pixels keep their
// index, the others get an index that no changed pixel uses, which the frame declares
// transparent; returned, or NO_TRANSPARENT_COLOR when every pixel changed or all 16 are used.
int composeFrame(GifRecorder& r, const PixelBox& box, bool opaque) {
    const std::size_t width = static_cast<std::size_t>(box.x2 - box.x1) + 1;
    const int transparent = opaque ? NO_TRANSPARENT_COLOR : transparentIndexFor(r, box, width);

    r.frame.resize(width * (static_cast<std::size_t>(box.y2 - box.y1) + 1));
    std::uint8_t* out = r.frame.data();
    for (int y = box.y1; y <= box.y2; ++y, out += width) {
        const std::uint8_t* now = r.latest.data() + offsetOf(r, box.x1, y);
        std::uint8_t* before = r.shown.data() + offsetOf(r, box.x1, y);
        if (transparent == NO_TRANSPARENT_COLOR) {
            std::memcpy(out, now, width);
        } else if (std::memcmp(now, before, width) == 0) {
            std::memset(out, transparent, width);
            continue;
        } else {
            for (std::size_t x = 0; x < width; ++x)
                out[x] = now[x] != before[x] ? now[x] : static_cast<std::uint8_t>(transparent);
        }
        std::memcpy(before, now, width);
    }
    return transparent;
}

// One image of r.frame at the box, drawn over what is shown for delayCs hundredths.
bool putImage(GifRecorder& r, const PixelBox& box, int transparent, int delayCs) {
    GifFileType* gif = r.gif.get();
    const GraphicsControlBlock control{DISPOSE_DO_NOT, false, delayCs, transparent};
    GifByteType extension[4];
    const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
    const int width = box.x2 - box.x1 + 1, height = box.y2 - box.y1 + 1;
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) != GIF_OK) return false;
    if (EGifPutImageDesc(gif, box.x1, box.y1, width, height, false, nullptr) != GIF_OK) return false;
    for (int y = 0; y < height; ++y)
        if (EGifPutLine(gif, r.frame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width) !=
            GIF_OK)
            return false;
    return true;
}

// The part of a delay that fits one frame, leaving a rest of 0 or at least 2.
int delayPiece(std::uint64_t remainingCs) {
    if (remainingCs <= maxDelayCs) return static_cast<int>(remainingCs);
    return remainingCs - maxDelayCs >= 2 ? maxDelayCs : maxDelayCs - 2;
}

// Writes the open frame, which ends at endUs (at least 20 ms after it began).
bool writeFrame(GifRecorder& r, std::uint64_t endUs) {
    const bool first = !r.wroteFrame;
    PixelBox box = first ? wholeCanvas(r) : differing(r, r.latest.data(), r.shown.data(), r.changed);
    int transparent = 0;
    if (isEmpty(box)) {
        // The merged pictures ended where the frame before them did: one transparent pixel.
        box = {0, 0, 0, 0};
        r.frame.assign(1, 0);
    } else {
        transparent = composeFrame(r, box, first);
    }
    r.wroteFrame = true;
    r.changed = PixelBox{};

    const std::uint64_t endCs = centisecondsSinceFirst(r, endUs);
    std::uint64_t remainingCs = endCs - r.writtenCs;
    r.writtenCs = endCs;
    int delayCs = delayPiece(remainingCs);
    if (!putImage(r, box, transparent, delayCs)) return false;
    // A delay too long for one frame goes on in frames of one transparent pixel.
    for (remainingCs -= static_cast<std::uint64_t>(delayCs); remainingCs > 0;
         remainingCs -= static_cast<std::uint64_t>(delayCs)) {
        delayCs = delayPiece(remainingCs);
        r.frame.assign(1, 0);
        if (!putImage(r, {0, 0, 0, 0}, 0, delayCs)) return false;
    }
    return true;
}

std::string beginStream(GifRecorder& r, int width, int height, GifWriteFn write, void* user) {
    if (!write) return r.error = "the GIF recording has no write function";
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return r.error = "a GIF of " + std::to_string(width) + "x" + std::to_string(height) +
                         " cannot be: width and height 1 to 65535";
    r.width = width;
    r.height = height;
    const std::size_t pixels = offsetOf(r, 0, height);
    r.shown.assign(pixels, 0);
    r.latest.assign(pixels, 0);
    r.sink = std::make_unique<GifSink>(GifSink{write, user, false});
    int code = 0;
    r.gif.reset(EGifOpen(r.sink.get(), writeBytes, &code));
    if (!r.gif) {
        const char* reason = GifErrorString(code);
        return r.error = std::string("cannot start the GIF") + (reason ? std::string(": ") + reason : "");
    }
    if (!putScreen(r)) return fail(r, "cannot write the GIF header");
    return "";
}

std::string addPicture(GifRecorder& r, const std::uint8_t* pixels, std::uint64_t timeUs, const PixelBox& hint) {
    if (!r.hasPicture) {
        std::memcpy(r.latest.data(), pixels, r.latest.size());
        r.changed = wholeCanvas(r);
        r.hasPicture = true;
        r.firstUs = r.frameStartUs = timeUs;
        return "";
    }
    timeUs = std::max(timeUs, r.frameStartUs);
    const PixelBox box = differing(r, pixels, r.latest.data(), clipToCanvas(r, hint));
    if (isEmpty(box)) return "";
    if (timeUs - r.frameStartUs >= minFrameUs) {
        if (!writeFrame(r, timeUs)) return fail(r, "cannot encode a GIF frame");
        r.frameStartUs = timeUs;
    }
    copyBox(r, pixels, r.latest.data(), box);
    r.changed = unite(r.changed, box);
    return "";
}

std::string endStream(GifRecorder& r, std::uint64_t endTimeUs) {
    if (!r.hasPicture) {
        r.hasPicture = true;  // latest is all black
        r.firstUs = r.frameStartUs = endTimeUs;
    }
    endTimeUs = std::max(endTimeUs, r.frameStartUs + minFrameUs);
    if (!writeFrame(r, endTimeUs)) return fail(r, "cannot encode the last GIF frame");
    int code = 0;
    // Writes the trailer and frees giflib's state, even when it fails.
    const int closed = EGifCloseFile(r.gif.release(), &code);
    if (r.sink->failed) return r.error = "cannot write the GIF recording";
    if (closed != GIF_OK) {
        const char* reason = GifErrorString(code);
        return r.error = std::string("cannot finish the GIF") + (reason ? std::string(": ") + reason : "");
    }
    return "";
}

// Keeps the memory of a recorder that has ended.
void releaseCanvases(GifRecorder& r) {
    r.shown = {};
    r.latest = {};
    r.frame = {};
    r.hasPicture = false;
}

}  // namespace

void GifCloser::operator()(GifFileType* gif) const {
    gif->UserData = nullptr;  // writeBytes drops the trailer
    EGifCloseFile(gif, nullptr);
}

std::string gifBegin(GifRecorder& recorder, int width, int height, GifWriteFn write, void* user) {
    recorder.gif.reset();
    recorder = GifRecorder{};
    return beginStream(recorder, width, height, write, user);
}

std::string gifPicture(GifRecorder& recorder, const std::uint8_t* pixels, std::uint64_t timeUs, PixelBox hint) {
    if (!recorder.error.empty()) return recorder.error;
    if (!recorder.gif) return recorder.error = "the GIF recording is not open";
    if (!pixels) return recorder.error = "a GIF picture without pixels";
    return addPicture(recorder, pixels, timeUs, hint);
}

std::string gifEnd(GifRecorder& recorder, std::uint64_t endTimeUs) {
    if (recorder.error.empty()) {
        if (!recorder.gif) return recorder.error = "the GIF recording is not open";
        endStream(recorder, endTimeUs);
    }
    recorder.gif.reset();
    releaseCanvases(recorder);
    return recorder.error;
}
