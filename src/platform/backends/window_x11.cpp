// window_x11.cpp - what the window back end does on X11 itself: the push of small changes,
// the window manager's presence, and a display that goes away in the middle of a run.
//
// The display going away: the X server ended, or another client closed the program's
// connection (xkill) or destroyed its window. Xlib's own handlers print several lines and exit
// at once, leaving the run's outputs unwritten. Here the run ends as a display that cannot be
// opened does (exit 1: the display failed; the person did not ask to stop, which a break, 255,
// would say), with one line saying why and the classic BGI line, and its outputs written as at
// a break. The lost connection cannot be used again: the presenter is then left as it is,
// never closed.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "program_end.h"
#include "window_presenter.h"

using std::chrono::milliseconds;

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): Xlib's handlers take no argument of ours
XLoss xLoss;

namespace {
// Longest time between two of SDL's whole pumps on X11: what it does there besides reading the
// connection (a focus change it holds back for a moment, the screensaver's reset) waits no longer.
constexpr milliseconds wholePumpEvery{50};
}  // namespace

// Whether a window manager runs on the X display: an EWMH manager names its check window on
// the root window. Without one no frame ever comes, so none is waited for.
bool windowManagerRunning(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return named;
}

[[noreturn]] void endForLostDisplay(const std::string& why) {
    // Something that talks to the display while the outputs are finished: nothing more.
    if (xLoss.displayLost) _exit(exitNoGraphics);
    xLoss.displayLost = true;
    program->reportLine(why);
    program->reportGraphicsNotOpen();
    program->haltProgram(exitNoGraphics);
    __builtin_unreachable();
}

namespace {
// Xlib calls it when the connection breaks; returning would let Xlib exit the process.
int onXConnectionLost(Display*) { endForLostDisplay("lost the display " + displayName() + ": the connection broke"); }

// Requests on the program's window after another client destroyed it fail; any other error is
// what it was before (SDL's handler, or Xlib's, which ends the program).
int onXError(Display* display, XErrorEvent* error) {
    const bool ownWindow = xLoss.presenter && error->resourceid == xLoss.presenter->xWindowId();
    if (ownWindow && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        xLoss.windowLostReason = "lost the window on the display " + displayName() + ": another client destroyed it";
        return 0;
    }
    return xLoss.earlierErrorHandler ? xLoss.earlierErrorHandler(display, error) : 0;
}
}  // namespace

// On X11: the handlers of a lost display (above), and the window's own X events, so that its
// destruction by another client shows even while nothing is drawn (a pause).
void SdlPresenter::watchX11() {
    if (!xDisplay) return;
    xLoss.presenter = this;
    xLoss.windowLostReason.clear();
    XSetIOErrorHandler(onXConnectionLost);
    if (const XErrorHandler earlier = XSetErrorHandler(onXError); earlier != onXError)
        xLoss.earlierErrorHandler = earlier;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// The X11 display and window behind the SDL window; none on other drivers.
void SdlPresenter::findX11() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    xDisplay = info.info.x11.display;
    xWindow = info.info.x11.window;
}

// On X11, an XImage header over the new surface's pixels, laid out as SDL's own image of it:
// the window's visual and depth, the surface's pitch. None when the layouts would differ.
void SdlPresenter::wrapSurface() {
    unwrapSurface();
    XWindowAttributes attributes{};
    if (!xDisplay || !XGetWindowAttributes(xDisplay, xWindow, &attributes)) return;
    if (!xGc) xGc = XCreateGC(xDisplay, xWindow, 0, nullptr);
    xImage = XCreateImage(xDisplay, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                          static_cast<char*>(surface->pixels), static_cast<unsigned>(surfaceW),
                          static_cast<unsigned>(surfaceH), 32, surface->pitch);
    if (xImage && xImage->bits_per_pixel != surface->format->BitsPerPixel) unwrapSurface();
}

void SdlPresenter::unwrapSurface() {
    if (!xImage) return;
    xImage->data = nullptr;  // the pixels are the surface's
    XDestroyImage(xImage);
    xImage = nullptr;
}

// Pushes small changes to X11 as PutImage requests from the surface's memory, with no round
// trip; they are sent with the next flush. SDL's update waits for the server after every push
// (XSync): at a paced step's picture a frame, a wake more each time. False for large changes,
// which SDL's update pushes through shared memory (MIT-SHM) rather than the socket.
bool SdlPresenter::pushRects(const SDL_Rect* rects, int count) {
    constexpr long mostPixels = 64L * 1024;
    if (!xImage || !xGc) return false;
    long pixels = 0;
    for (int i = 0; i < count; ++i) pixels += long(rects[i].w) * rects[i].h;
    if (pixels > mostPixels) return false;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        XPutImage(xDisplay, xWindow, xGc, xImage, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                  static_cast<unsigned>(r.h));
    }
    putsUnflushed = true;
    return true;
}

// Sends the pushes that Xlib holds. A wait that sleeps flushes as it begins (sleepUntil); this
// is for the paths that return without sleeping.
void SdlPresenter::flushPuts() {
    if (!putsUnflushed) return;
    putsUnflushed = false;
    XFlush(xDisplay);
}

void SdlPresenter::handleX11Event(const SDL_SysWMmsg& message) const {
    if (message.subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message.msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == xWindow && xWindow != 0)
        xLoss.windowLostReason = "lost the window on the display " + displayName() + ": another client destroyed it";
}

// On X11, whether SDL's pump would only find that nothing came: Xlib holds no event read
// already and nothing waits on the connection, and SDL pumped itself a moment ago. The pump
// reads the connection three or four times to find that out (at every step of a paced fill);
// one poll does it here. A key, an expose or a broken connection makes it readable.
bool SdlPresenter::nothingToPump(Clock::time_point at) const {
    if (!xDisplay || at - lastWholePump >= wholePumpEvery || XEventsQueued(xDisplay, QueuedAlready) > 0) return false;
    pollfd connection{ConnectionNumber(xDisplay), POLLIN, 0};
    return ::poll(&connection, 1, 0) == 0;
}
