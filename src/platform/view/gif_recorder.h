// gif_recorder.h - an animated GIF of the pictures the window shows, encoded as they come
// (internal to src/platform).
//
// Who calls it: the recording of --record FILE.gif, which composes each picture (the screen,
// the status strip, the overlays) into one canvas of palette indices and hands it here with the
// paced time at which it became what is shown. That caller owns the file: the bytes leave
// through its write function, and it decides about temporaries, renames and error messages.
//
//   GifRecorder recorder;
//   gifBegin(recorder, width, height, write, user);      // header, palette, loop forever
//   gifPicture(recorder, pixels, timeUs, changedBox);    // as often as the picture changes
//   gifEnd(recorder, endTimeUs);                         // last frame's delay, the trailer
//
// Each function returns "" or a one-line reason; the first failure sticks, every later call
// returns it and writes nothing more. Nothing throws and nothing exits.
//
// Timing: a frame lasts from the picture that opened it to the picture that opens the next,
// by the paced clock. A picture that comes less than 20 ms after its frame began (20 ms for
// each region the frame shows, see below) is merged into that frame, which then shows the
// latest picture, so no image is shorter than 20 ms (viewers stretch shorter delays to 100 ms). Delays are whole hundredths: each frame's end is
// rounded from the first picture's time on, so the rounding does not add up and the delays
// total the paced time from the first picture to the end within 5 ms. A picture equal to the
// previous one opens no frame. The end counts as at least 20 ms after the last frame began.
// A frame lasts at most gifLongestFrameCs (an hour): a longer stillness (a key scripted far
// ahead) is cut to that, and the delays total the paced time less what was cut. A frame over
// 655.35 s (a GIF's largest delay) goes on in extra images that change nothing.
//
// Size: the first frame is the whole canvas; later frames hold the regions that changed since
// the frame before, drawn over it ("do not dispose"). Changes far apart are separate regions
// (a step's pixel in a panel, numbers in the status strip, the four panels of a race), each
// written as the bounding box of its changed pixels, so that the area encoded stays that of
// the changes rather than of the canvas between them. The pixels of a box that did not change
// are written in a transparent index that none of the changed pixels uses, which turns them
// into runs of one index that compress well. One global 16-colour palette (the default one),
// no local palettes.
//
// Regions and time: every image of the stream carries a delay of at least 2 hundredths, since
// browsers show an image with a delay of 0 or 1 for 100 ms whether it shares a frame with
// others or not (so several images in one frame time, all but the last with delay 0, would
// slow the run down). A frame therefore lasts 20 ms for each region it shows (at most
// gifMostRegions, which then join where the box around two adds least), and each region is an
// image of its own, the images spread over the frame's time (about 2 to 3 hundredths each,
// the last one the rest). A frame with one region is cut at 20 ms as before; one with a step's
// pixel and the strip's numbers lasts 40 ms, and a race's four panels and strip 100 ms. A
// change is shown at most the frame's length late. When the frame's time holds fewer images
// than it has regions (the last frame, cut short by the end), the rest share its last image.
//
// Cost: giflib compresses every pixel of an image's box, transparent or not, at a few
// nanoseconds each, so an image costs the area of its box (bench/gif_bench.cpp measures it).
//
// The pictures must have the size given to gifBegin, values 0 to 15, times that do not
// decrease (an earlier time counts as the frame's own start).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "box.h"

struct GifFileType;

// Writes `count` bytes of the stream; false when they could not all be written.
using GifWriteFn = bool (*)(void* user, const std::uint8_t* bytes, std::size_t count);
// Asked between the rows of an image: true gives the image up (see gifBegin).
using GifInterruptFn = bool (*)(void* user);

// The hint "anything may have changed": every pixel is compared.
inline constexpr PixelBox gifAnywhere{0, 0, INT_MAX, INT_MAX};

// The longest frame, in hundredths: an hour (six images of at most 655.35 s).
inline constexpr std::uint64_t gifLongestFrameCs = 360000;
// Changes at most this many columns and rows apart are one region. Farther apart they are
// images of their own: giflib's codes for a long transparent run between them cost more than
// an image (a 1920x1080 run at speed 1 recorded 6.2 MB when boxes 4096 pixels larger than the
// two were joined, 4.1 MB when none were).
inline constexpr int gifRegionGap = 64;
// At most so many regions wait to be written; beyond, the two that join most cheaply are one.
inline constexpr std::size_t gifMostRegions = 8;

// Where giflib's output goes; on the heap, so that giflib's pointer to it survives a move of
// the recorder.
struct GifSink {
    GifWriteFn write = nullptr;
    void* user = nullptr;
    bool failed = false;  // a write returned false
    // An image's bytes are held until the image is complete, so that one given up leaves the
    // stream as the images before it left it.
    bool holding = false;
    std::vector<std::uint8_t> held;
};

struct GifCloser {
    void operator()(GifFileType* gif) const;  // frees giflib's state, writing nothing
};

// A box where the latest picture may differ from what the written images show, and the time of
// the picture that first changed it.
struct GifRegion {
    PixelBox box;
    std::uint64_t sinceUs = 0;
};

struct GifRecorder {
    std::unique_ptr<GifSink> sink;
    std::unique_ptr<GifFileType, GifCloser> gif;  // open from gifBegin to gifEnd
    std::string error;                            // the first failure, returned ever after
    int width = 0, height = 0;
    std::vector<std::uint8_t> shown;   // the canvas as the images written so far leave it
    std::vector<std::uint8_t> latest;  // the latest picture: what the open frame shows
    std::vector<std::uint8_t> frame;   // one image's pixels on their way to giflib
    std::vector<GifRegion> waiting;    // where latest may differ from shown, apart from each other
    std::vector<GifRegion> found;      // one picture's changed regions (kept for its capacity)
    bool hasPicture = false;           // a frame is open
    bool wroteFrame = false;           // the first (whole-canvas) frame is written
    std::uint64_t firstUs = 0;         // time of the first picture
    std::uint64_t frameStartUs = 0;    // time of the picture that opened the open frame
    std::uint64_t writtenCs = 0;       // the delays written so far, in hundredths
    std::uint64_t cutCs = 0;           // time cut from frames longer than gifLongestFrameCs
    std::uint64_t images = 0;          // images written
    GifInterruptFn interrupted = nullptr;
    void* interruptUser = nullptr;
    bool stopped = false;  // an image was given up: nothing more is written but the trailer
};

// Starts the stream: header, logical screen of width x height with the default palette, and
// an endless loop. width and height 1 to 65535. `interrupted` (optional) is asked between the
// rows of every image: when it says true the image is given up, its bytes are dropped, and the
// recorder stops (`stopped`): later pictures are ignored and gifEnd writes only the trailer, so
// the stream is a complete GIF of the images before (none, when it was the first).
std::string gifBegin(GifRecorder& recorder, int width, int height, GifWriteFn write, void* user,
                     GifInterruptFn interrupted = nullptr, void* interruptUser = nullptr);

// The picture (width x height palette indices, row by row) shown from timeUs on. `hint` holds
// every pixel that may differ from the previous picture (gifAnywhere: unknown); pixels outside
// it are taken as unchanged. Writes the frame that this picture closes, if any.
std::string gifPicture(GifRecorder& recorder, const std::uint8_t* pixels, std::uint64_t timeUs,
                       PixelBox hint = gifAnywhere);
// The same with rows `pitch` bytes apart and the hint in `hintCount` boxes (which may overlap).
std::string gifPicture(GifRecorder& recorder, const std::uint8_t* pixels, std::size_t pitch, std::uint64_t timeUs,
                       const PixelBox* hints, std::size_t hintCount);

// Writes the open frame, lasting until endTimeUs, and the trailer, and releases giflib. With no
// picture at all the stream gets one black frame of 20 ms. Afterwards the stream is a
// complete GIF; a recorder whose gifBegin failed, or that failed since, is released too.
std::string gifEnd(GifRecorder& recorder, std::uint64_t endTimeUs);
