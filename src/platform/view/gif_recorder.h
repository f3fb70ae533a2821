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
// by the paced clock. A picture that comes less than 20 ms after its frame began is merged
// into that frame, which then shows the latest picture, so no frame is shorter than 20 ms
// (viewers stretch shorter delays to 100 ms). Delays are whole hundredths: each frame's end is
// rounded from the first picture's time on, so the rounding does not add up and the delays
// total the paced time from the first picture to the end within 5 ms. A picture equal to the
// previous one opens no frame. A delay over 655.35 s (a GIF's largest) goes on in extra frames
// that change nothing. The end counts as at least 20 ms after the last frame began.
//
// Size: the first frame is the whole canvas; each later frame is the bounding box of the
// pixels that differ from the frame before, drawn over it ("do not dispose"). The pixels of
// that box that did not change are written in a transparent index that none of the changed
// pixels uses, which turns them into runs of one index that compress well. One global
// 16-colour palette (the default one), no local palettes.
//
// Cost: giflib compresses every pixel of a frame's box, transparent or not, at a few
// nanoseconds each, so a frame costs the area of its box: changes near each other are almost
// free, a frame that joins a change in a panel with numbers in the status strip costs the
// whole area between them (bench/gif_bench.cpp measures both).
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

// The hint "anything may have changed": every pixel is compared.
inline constexpr PixelBox gifAnywhere{0, 0, INT_MAX, INT_MAX};

// Where giflib's output goes; on the heap, so that giflib's pointer to it survives a move of
// the recorder.
struct GifSink {
    GifWriteFn write = nullptr;
    void* user = nullptr;
    bool failed = false;  // a write returned false
};

struct GifCloser {
    void operator()(GifFileType* gif) const;  // frees giflib's state, writing nothing
};

struct GifRecorder {
    std::unique_ptr<GifSink> sink;
    std::unique_ptr<GifFileType, GifCloser> gif;  // open from gifBegin to gifEnd
    std::string error;                            // the first failure, returned ever after
    int width = 0, height = 0;
    std::vector<std::uint8_t> shown;   // the canvas as the frames written so far leave it
    std::vector<std::uint8_t> latest;  // the latest picture: what the open frame shows
    std::vector<std::uint8_t> frame;   // one frame's pixels on their way to giflib
    PixelBox changed;                  // where latest may differ from shown
    bool hasPicture = false;           // a frame is open
    bool wroteFrame = false;           // the first (whole-canvas) frame is written
    std::uint64_t firstUs = 0;         // time of the first picture
    std::uint64_t frameStartUs = 0;    // time of the picture that opened the open frame
    std::uint64_t writtenCs = 0;       // the delays written so far, in hundredths
};

// Starts the stream: header, logical screen of width x height with the default palette, and
// an endless loop. width and height 1 to 65535.
std::string gifBegin(GifRecorder& recorder, int width, int height, GifWriteFn write, void* user);

// The picture (width x height palette indices, row by row) shown from timeUs on. `hint` holds
// every pixel that may differ from the previous picture (gifAnywhere: unknown); pixels outside
// it are taken as unchanged. Writes the frame that this picture closes, if any.
std::string gifPicture(GifRecorder& recorder, const std::uint8_t* pixels, std::uint64_t timeUs,
                       PixelBox hint = gifAnywhere);

// Writes the open frame, lasting until endTimeUs, and the trailer, and releases giflib. With no
// picture at all the stream gets one black frame of 20 ms. Afterwards the stream is a
// complete GIF; a recorder whose gifBegin failed, or that failed since, is released too.
std::string gifEnd(GifRecorder& recorder, std::uint64_t endTimeUs);
