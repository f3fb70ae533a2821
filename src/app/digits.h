// digits.h - decimal numbers in the command line's values (--size, --start, maze:N, ...).
//
// Who calls it: the command line (options.cpp) and the scene names and starts (scene.cpp).
#pragma once

#include <charconv>
#include <system_error>

// Reads [first, last) as decimal digits only: no sign, no spaces, not empty. A value too large
// for T reads as `tooLarge` (each caller says what its message should show then). False when
// the text is not such a number.
template <typename T>
bool readDigits(const char* first, const char* last, T& value, T tooLarge) {
    if (first == last) return false;
    for (const char* p = first; p != last; ++p)
        if (*p < '0' || *p > '9') return false;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) value = tooLarge;
    return end == last;
}
