// never_destroyed.h - a program-wide record that is built at start-up and never destroyed.
//
// Who calls it: the platform's one-of-a-kind records (the graphics state, the back end's, the
// output registry), which an exit by any path may still use: Xlib's own exit(1) from inside
// the window back end, a fatal signal's handler, the program's end abandoning what is open. A
// union member is not destroyed with the union; and unlike a heap object, a static one is
// reached without loading its address first, which every pixel call and every wait does.
#pragma once

template <typename T>
union NeverDestroyed {
    T value;
    NeverDestroyed() : value() {}
    ~NeverDestroyed() {}  // NOLINT(modernize-use-equals-default): defaulted, it would be deleted
};
