// gif_recorder.cpp - frames of changed regions, timed by the paced clock, encoded by giflib.
//
// The open frame is written only when its end is known: when a picture 20 ms per region or
// more after its start arrives, or at gifEnd. So the recorder holds two canvases, what the
// written images show and the latest picture, and the regions where they may differ. A
// picture's changes are found row by row inside its hints: the changed pixels of a row fall
// into segments wherever more than gifRegionGap unchanged pixels part them, and segments and
// regions that come within the same gap of each other, across and down, grow one region. Memory
// that cannot be had ends the run through the program's new-handler (runtime error 203), so
// nothing here waits for an exception.
#include "gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "framebuffer.h"
#include "process.h"

namespace {

constexpr std::uint64_t minFrameUs = 20000;
constexpr std::uint64_t usPerCentisecond = 10000;
constexpr std::uint64_t maxDelayCs = 65535;  // a GIF delay is 16 bits
constexpr std::uint64_t imageCs = 2;         // the least delay of any image

bool isEmpty(const PixelBox& box) { return box.empty(); }

PixelBox unite(const PixelBox& a, const PixelBox& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

long long area(const PixelBox& box) {
    return isEmpty(box) ? 0 : static_cast<long long>(box.x2 - box.x1 + 1) * (box.y2 - box.y1 + 1);
}

// The pixels that one box around both adds to the two.
long long joinCost(const PixelBox& a, const PixelBox& b) { return area(unite(a, b)) - area(a) - area(b); }

// Boxes at most gifRegionGap columns and rows apart (or overlapping) are one region.
bool joinable(const PixelBox& a, const PixelBox& b) {
    const int apartX = std::max(a.x1, b.x1) - std::min(a.x2, b.x2) - 1;
    const int apartY = std::max(a.y1, b.y1) - std::min(a.y2, b.y2) - 1;
    return apartX <= gifRegionGap && apartY <= gifRegionGap;
}

GifRegion joined(const GifRegion& a, const GifRegion& b) {
    return {unite(a.box, b.box), std::min(a.sinceUs, b.sinceUs)};
}

PixelBox wholeCanvas(const GifRecorder& r) { return {0, 0, r.width - 1, r.height - 1}; }

PixelBox clipToCanvas(const GifRecorder& r, const PixelBox& box) {
    return {std::max(box.x1, 0), std::max(box.y1, 0), std::min(box.x2, r.width - 1), std::min(box.y2, r.height - 1)};
}

std::size_t offsetOf(const GifRecorder& r, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x);
}

// Pixel rows `pitch` bytes apart.
struct Rows {
    const std::uint8_t* pixels;
    std::size_t pitch;
    const std::uint8_t* row(int y) const { return pixels + static_cast<std::size_t>(y) * pitch; }
};

Rows rowsOf(const GifRecorder& r, const std::vector<std::uint8_t>& canvas) {
    return {canvas.data(), static_cast<std::size_t>(r.width)};
}

// The first column of from..to where rows a and b differ; to + 1 when none. Eight at a time.
int nextDifference(const std::uint8_t* a, const std::uint8_t* b, int from, int to) {
    int x = from;
    for (; x + 8 <= to + 1; x += 8) {
        std::uint64_t wordA = 0, wordB = 0;
        std::memcpy(&wordA, a + x, 8);
        std::memcpy(&wordB, b + x, 8);
        if (wordA == wordB) continue;
        const std::uint64_t diff = wordA ^ wordB;
        return x + (std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff)) / 8;
    }
    for (; x <= to; ++x)
        if (a[x] != b[x]) return x;
    return to + 1;
}

// Joins every two regions that are cheaper as one, until no two are.
void joinCheap(std::vector<GifRegion>& regions, std::size_t from = 0) {
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = from; i < regions.size() && !again; ++i)
            for (std::size_t j = i + 1; j < regions.size() && !again; ++j) {
                if (!joinable(regions[i].box, regions[j].box)) continue;
                regions[i] = joined(regions[i], regions[j]);
                regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(j));
                again = true;
            }
    }
}

// Joins the two regions that one box costs least, until at most `most` are left. Very many are
// first joined with their neighbours in order, which are near in rows.
void joinDownTo(std::vector<GifRegion>& regions, std::size_t most) {
    while (regions.size() > 4 * most) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < regions.size(); i += 2)
            regions[kept++] = i + 1 < regions.size() ? joined(regions[i], regions[i + 1]) : regions[i];
        regions.resize(kept);
    }
    while (regions.size() > most) {
        std::size_t bestI = 0, bestJ = 1;
        long long best = -1;
        for (std::size_t i = 0; i < regions.size(); ++i)
            for (std::size_t j = i + 1; j < regions.size(); ++j)
                if (const long long cost = joinCost(regions[i].box, regions[j].box); best < 0 || cost < best)
                    best = cost, bestI = i, bestJ = j;
        regions[bestI] = joined(regions[bestI], regions[bestJ]);
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(bestJ));
    }
}

// A rows segment of changed pixels joins the regions (from `first` on) that reach within the
// gap of it, or opens one.
void addSegment(std::vector<GifRegion>& regions, std::size_t first, const PixelBox& segment, std::uint64_t sinceUs) {
    std::size_t into = regions.size();
    for (std::size_t i = first; i < regions.size(); ++i) {
        if (!joinable(regions[i].box, segment)) continue;
        if (into == regions.size()) {
            into = i;
            regions[i].box = unite(regions[i].box, segment);
        } else {
            regions[into] = joined(regions[into], regions[i]);
            regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i--));
        }
    }
    if (into == regions.size()) regions.push_back({segment, sinceUs});
}

// The regions of pixels inside `box` (clipped) where a and b differ, added to `out`.
void findChanges(const Rows& a, const Rows& b, const PixelBox& box, std::uint64_t sinceUs,
                 std::vector<GifRegion>& out) {
    if (isEmpty(box)) return;
    const std::size_t first = out.size();
    const auto length = static_cast<std::size_t>(box.x2 - box.x1) + 1;
    for (int y = box.y1; y <= box.y2; ++y) {
        const std::uint8_t* rowA = a.row(y);
        const std::uint8_t* rowB = b.row(y);
        if (std::memcmp(rowA + box.x1, rowB + box.x1, length) == 0) continue;
        for (int x = nextDifference(rowA, rowB, box.x1, box.x2); x <= box.x2;) {
            int end = x, next = nextDifference(rowA, rowB, x + 1, box.x2);
            while (next <= box.x2 && next - end <= gifRegionGap) {
                end = next;
                next = nextDifference(rowA, rowB, end + 1, box.x2);
            }
            addSegment(out, first, {x, y, end, y}, sinceUs);
            x = next;
        }
    }
    joinCheap(out, first);
}

// The bounding box of the pixels inside `box` where a and b differ.
PixelBox differing(const Rows& a, const Rows& b, const PixelBox& box) {
    PixelBox found;
    if (isEmpty(box)) return found;
    for (int y = box.y1; y <= box.y2; ++y) {
        const std::uint8_t* rowA = a.row(y);
        const std::uint8_t* rowB = b.row(y);
        int x1 = box.x1, x2 = box.x2;
        if (std::memcmp(rowA + x1, rowB + x1, static_cast<std::size_t>(x2 - x1) + 1) == 0) continue;
        while (rowA[x1] == rowB[x1]) ++x1;
        while (rowA[x2] == rowB[x2]) --x2;
        found = unite(found, {x1, y, x2, y});
    }
    return found;
}

void copyBox(const GifRecorder& r, const Rows& from, std::vector<std::uint8_t>& to, const PixelBox& box) {
    const auto length = static_cast<std::size_t>(box.x2 - box.x1) + 1;
    for (int y = box.y1; y <= box.y2; ++y)
        std::memcpy(to.data() + offsetOf(r, box.x1, y), from.row(y) + box.x1, length);
}

// A changed region waits with the others; those it comes near are joined with it.
void addWaiting(GifRecorder& r, const GifRegion& region) {
    r.waiting.push_back(region);
    joinCheap(r.waiting);
    joinDownTo(r.waiting, gifMostRegions);
}

// The paced time since the first picture, in whole hundredths of a second, rounded.
std::uint64_t centisecondsSinceFirst(const GifRecorder& r, std::uint64_t timeUs) {
    const std::uint64_t us = timeUs - r.firstUs;
    return us / usPerCentisecond + (us % usPerCentisecond >= usPerCentisecond / 2 ? 1 : 0);
}

// The length of the frame that ends at endUs, in hundredths (at most gifLongestFrameCs, the
// rest cut), counted as written.
std::uint64_t frameLengthCs(GifRecorder& r, std::uint64_t endUs) {
    const std::uint64_t endCs = centisecondsSinceFirst(r, endUs) - r.cutCs;
    std::uint64_t lengthCs = endCs - r.writtenCs;
    if (lengthCs > gifLongestFrameCs) {
        r.cutCs += lengthCs - gifLongestFrameCs;
        lengthCs = gifLongestFrameCs;
    }
    r.writtenCs += lengthCs;
    return lengthCs;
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

bool writeThrough(GifSink& sink, const GifByteType* bytes, std::size_t count) {
    if (sink.failed) return false;
    if (sink.write(sink.user, bytes, count)) return true;
    sink.failed = true;
    return false;
}

// giflib's OutputFunc. A recorder being released without finishing has no sink (see GifCloser).
int writeBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* sink = static_cast<GifSink*>(gif->UserData);
    if (!sink || count <= 0) return count;
    if (sink->holding) {
        sink->held.insert(sink->held.end(), bytes, bytes + count);
        return count;
    }
    return writeThrough(*sink, bytes, static_cast<std::size_t>(count)) ? count : 0;
}

// The application extension that makes viewers play the animation over and over.
bool putLoopForever(GifFileType* gif) {
    static const GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};  // sub-block 1: repeat count 0, forever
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

// An index that no changed pixel of the box uses, for the image to declare transparent; or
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
// index, the others get an index that no changed pixel uses, which the image declares
// transparent; returned, or NO_TRANSPARENT_COLOR when every pixel changed or all 16 are used.
int composeImage(GifRecorder& r, const PixelBox& box, bool opaque) {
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

// The rows of r.frame into giflib; false when a write failed or the image was given up.
bool putRows(GifRecorder& r, int width, int height) {
    for (int y = 0; y < height; ++y) {
        if (r.interrupted && r.interrupted(r.interruptUser)) {
            r.stopped = true;
            return false;
        }
        if (EGifPutLine(r.gif.get(), r.frame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                        width) != GIF_OK)
            return false;
    }
    return true;
}

// One image of r.frame at the box, drawn over what is shown for delayCs hundredths. Its bytes
// reach the output only once it is complete.
bool putImage(GifRecorder& r, const PixelBox& box, int transparent, int delayCs) {
    GifFileType* gif = r.gif.get();
    const GraphicsControlBlock control{DISPOSE_DO_NOT, false, delayCs, transparent};
    GifByteType extension[4];
    const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
    const int width = box.x2 - box.x1 + 1, height = box.y2 - box.y1 + 1;
    GifSink& sink = *r.sink;
    sink.holding = true;
    sink.held.clear();
    const bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_OK &&
                    EGifPutImageDesc(gif, box.x1, box.y1, width, height, false, nullptr) == GIF_OK &&
                    putRows(r, width, height);
    sink.holding = false;
    if (!ok) return false;
    ++r.images;
    return writeThrough(sink, sink.held.data(), sink.held.size());
}

// The part of a delay that fits one image, leaving a rest of 0 or at least 2.
int delayPiece(std::uint64_t remainingCs) {
    if (remainingCs <= maxDelayCs) return static_cast<int>(remainingCs);
    return static_cast<int>(remainingCs - maxDelayCs >= imageCs ? maxDelayCs : maxDelayCs - imageCs);
}

// The box of the latest picture as an image lasting delayCs (empty: one transparent pixel);
// a delay too long for one image goes on in images of one transparent pixel.
bool putRegion(GifRecorder& r, const PixelBox& box, bool opaque, std::uint64_t delayCs) {
    int transparent = 0;
    PixelBox at = box;
    if (isEmpty(box)) {
        at = {0, 0, 0, 0};
        r.frame.assign(1, 0);
    } else {
        transparent = composeImage(r, box, opaque);
    }
    for (bool firstPiece = true; firstPiece || delayCs > 0; firstPiece = false) {
        const int piece = delayPiece(delayCs);
        if (!firstPiece) {
            at = {0, 0, 0, 0};
            transparent = 0;
            r.frame.assign(1, 0);
        }
        if (!putImage(r, at, transparent, piece)) return false;
        delayCs -= static_cast<std::uint64_t>(piece);
    }
    return true;
}

// The waiting regions shrunk to the pixels that still differ, the ones that changed first first.
void tightenWaiting(GifRecorder& r) {
    const Rows latest = rowsOf(r, r.latest), shown = rowsOf(r, r.shown);
    std::size_t kept = 0;
    for (GifRegion& region : r.waiting) {
        region.box = differing(latest, shown, region.box);
        if (!isEmpty(region.box)) r.waiting[kept++] = region;
    }
    r.waiting.resize(kept);
    std::stable_sort(r.waiting.begin(), r.waiting.end(),
                     [](const GifRegion& a, const GifRegion& b) { return a.sinceUs < b.sinceUs; });
}

// Writes the open frame, which ends at endUs (at least 20 ms after it began): a region an image
// of 2 hundredths, the last one the rest. Regions beyond the frame's room wait for the next
// frame; the last frame (`final`) takes them all, the ones beyond its room in one box.
bool writeFrame(GifRecorder& r, std::uint64_t endUs, bool final) {
    const std::uint64_t lengthCs = frameLengthCs(r, endUs);
    if (!r.wroteFrame) {
        r.wroteFrame = true;
        r.waiting.clear();
        return putRegion(r, wholeCanvas(r), true, lengthCs);
    }
    tightenWaiting(r);
    const std::size_t room = static_cast<std::size_t>(std::max<std::uint64_t>(1, lengthCs / imageCs));
    if (final && r.waiting.size() > room) {
        for (std::size_t i = room; i < r.waiting.size(); ++i)
            r.waiting[room - 1] = joined(r.waiting[room - 1], r.waiting[i]);
        r.waiting.resize(room);
    }
    const std::size_t count = std::min(room, r.waiting.size());
    if (count == 0) return putRegion(r, PixelBox{}, false, lengthCs);
    // The images follow each other as evenly as over 3 hundredths a region at most (each at least
    // 2, as lengthCs >= 2 * count); the last one lasts the rest of a longer frame.
    const std::uint64_t spreadCs = std::min<std::uint64_t>(lengthCs, 3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t delayCs =
            i + 1 < count ? spreadCs * (i + 1) / count - spreadCs * i / count : lengthCs - spreadCs * i / count;
        if (!putRegion(r, r.waiting[i].box, false, delayCs)) return false;
    }
    r.waiting.erase(r.waiting.begin(), r.waiting.begin() + static_cast<std::ptrdiff_t>(count));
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
    zeroFill(r.shown, pixels);  // tens of MiB each on a large screen: a break is taken between the pieces
    zeroFill(r.latest, pixels);
    r.sink = std::make_unique<GifSink>();
    r.sink->write = write;
    r.sink->user = user;
    int code = 0;
    r.gif.reset(EGifOpen(r.sink.get(), writeBytes, &code));
    if (!r.gif) {
        const char* reason = GifErrorString(code);
        return r.error = std::string("cannot start the GIF") + (reason ? std::string(": ") + reason : "");
    }
    if (!putScreen(r)) return fail(r, "cannot write the GIF header");
    return "";
}

std::string addPicture(GifRecorder& r, const Rows& picture, std::uint64_t timeUs, const PixelBox* hints,
                       std::size_t hintCount) {
    if (!r.hasPicture) {
        copyBox(r, picture, r.latest, wholeCanvas(r));
        r.waiting.assign(1, {wholeCanvas(r), timeUs});
        r.hasPicture = true;
        r.firstUs = r.frameStartUs = timeUs;
        return "";
    }
    timeUs = std::max(timeUs, r.frameStartUs);
    r.found.clear();
    const Rows latest = rowsOf(r, r.latest);
    for (std::size_t i = 0; i < hintCount; ++i)
        findChanges(picture, latest, clipToCanvas(r, hints[i]), timeUs, r.found);
    if (r.found.empty()) return "";
    joinCheap(r.found);
    joinDownTo(r.found, gifMostRegions);
    // The open frame lasts 20 ms for each region it shows, so that each can have an image.
    const std::uint64_t regions = std::clamp<std::uint64_t>(r.waiting.size(), 1, gifMostRegions);
    if (timeUs - r.frameStartUs >= minFrameUs * regions) {
        if (!writeFrame(r, timeUs, false)) return r.stopped ? "" : fail(r, "cannot encode a GIF frame");
        r.frameStartUs = timeUs;
    }
    for (const GifRegion& region : r.found) {
        copyBox(r, picture, r.latest, region.box);
        addWaiting(r, region);
    }
    return "";
}

std::string closeStream(GifRecorder& r) {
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

std::string endStream(GifRecorder& r, std::uint64_t endTimeUs) {
    if (!r.hasPicture) {
        r.hasPicture = true;  // latest is all black
        r.firstUs = r.frameStartUs = endTimeUs;
    }
    endTimeUs = std::max(endTimeUs, r.frameStartUs + minFrameUs);
    if (!r.stopped && !writeFrame(r, endTimeUs, true) && !r.stopped) return fail(r, "cannot encode the last GIF frame");
    return closeStream(r);
}

// Keeps the memory of a recorder that has ended.
void releaseCanvases(GifRecorder& r) {
    r.shown = {};
    r.latest = {};
    r.frame = {};
    r.waiting = {};
    r.found = {};
    if (r.sink) r.sink->held = {};
    r.hasPicture = false;
}

}  // namespace

void GifCloser::operator()(GifFileType* gif) const {
    gif->UserData = nullptr;  // writeBytes drops the trailer
    EGifCloseFile(gif, nullptr);
}

std::string gifBegin(GifRecorder& recorder, int width, int height, GifWriteFn write, void* user,
                     GifInterruptFn interrupted, void* interruptUser) {
    recorder.gif.reset();
    recorder = GifRecorder{};
    recorder.interrupted = interrupted;
    recorder.interruptUser = interruptUser;
    return beginStream(recorder, width, height, write, user);
}

std::string gifPicture(GifRecorder& recorder, const std::uint8_t* pixels, std::uint64_t timeUs, PixelBox hint) {
    return gifPicture(recorder, pixels, static_cast<std::size_t>(std::max(recorder.width, 0)), timeUs, &hint, 1);
}

std::string gifPicture(GifRecorder& recorder, const std::uint8_t* pixels, std::size_t pitch, std::uint64_t timeUs,
                       const PixelBox* hints, std::size_t hintCount) {
    if (!recorder.error.empty()) return recorder.error;
    if (!recorder.gif) return recorder.error = "the GIF recording is not open";
    if (!pixels) return recorder.error = "a GIF picture without pixels";
    if (recorder.stopped) return "";
    return addPicture(recorder, Rows{pixels, pitch}, timeUs, hints, hintCount);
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
