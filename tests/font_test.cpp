// The 8x8 code page 437 font converted at build time: orientation, the letters of the titles,
// and that the conversion went through the code page rather than the font's own order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <string>

#include "font.h"

namespace {

using Glyph = std::array<std::uint8_t, 8>;

Glyph glyphOf(unsigned char code) {
    Glyph g;
    for (int row = 0; row < 8; ++row) g[row] = font8x8[code][row];
    return g;
}

bool isBlank(const Glyph& g) { return g == Glyph{}; }

bool inked(const Glyph& g, int row, int col) { return (g[row] >> (7 - col)) & 1; }

std::string picture(const Glyph& g) {
    std::string text;
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) text += inked(g, row, col) ? '#' : '.';
        text += '\n';
    }
    return text;
}

int ink(std::uint8_t row) { return std::popcount(static_cast<unsigned>(row)); }

int inkInRows(const Glyph& g, int first, int last) {
    int count = 0;
    for (int row = first; row <= last; ++row) count += ink(g[row]);
    return count;
}

// Block and line characters pin down bit 7 as the left pixel and row 0 as the top.
TEST(Font, BlockCharactersShowTheOrientation) {
    struct Case {
        unsigned char code;
        const char* name;
        Glyph expected;
    };
    const Case cases[] = {
        {0xDB, "full block", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDC, "lower half", {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDF, "upper half", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {0xDD, "left half", {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
        {0xDE, "right half", {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyphOf(c.code), c.expected) << c.name << " (" << int(c.code) << "), expected\n"
                                               << picture(c.expected) << "actual\n"
                                               << picture(glyphOf(c.code));
}

TEST(Font, BlanksAreEmpty) {
    for (unsigned char code : {0x00, 0x20, 0xFF})
        EXPECT_TRUE(isBlank(glyphOf(code))) << "code " << int(code) << ":\n" << picture(glyphOf(code));
}

// A mapping that went wrong (the font's own order taken for code page 437, or every code
// falling back to one glyph) shows up as a repeated glyph among letters and digits.
TEST(Font, LettersAndDigitsAreDistinctAndInked) {
    std::map<Glyph, char> seen;
    const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (const char c : characters) {
        const Glyph g = glyphOf(static_cast<unsigned char>(c));
        EXPECT_FALSE(isBlank(g)) << "'" << c << "' is blank";
        const auto [at, added] = seen.emplace(g, c);
        EXPECT_TRUE(added) << "'" << c << "' has the same glyph as '" << at->second << "':\n" << picture(g);
    }
}

// An A: a narrow apex, a crossbar wider than it, both legs to the bottom, mirror-symmetric.
TEST(Font, CapitalALooksLikeAnA) {
    const Glyph a = glyphOf('A');
    int left = 8, right = -1, top = 8, bottom = -1;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            if (inked(a, row, col))
                left = std::min(left, col), right = std::max(right, col), top = std::min(top, row),
                bottom = std::max(bottom, row);
    ASSERT_GE(right - left, 4) << picture(a);
    ASSERT_GE(bottom - top, 5) << picture(a);
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            EXPECT_EQ(inked(a, row, col), inked(a, row, left + right - col))
                << "row " << row << " is not mirror-symmetric:\n"
                << picture(a);
    EXPECT_LT(ink(a[top]), right - left + 1) << "apex as wide as the letter:\n" << picture(a);
    bool crossbar = false;
    for (int row = top + 1; row < bottom; ++row) crossbar |= ink(a[row]) == right - left + 1;
    EXPECT_TRUE(crossbar) << "no full-width crossbar:\n" << picture(a);
    EXPECT_TRUE(inked(a, bottom, left) && inked(a, bottom, right)) << "legs do not reach the bottom:\n" << picture(a);
    EXPECT_FALSE(inked(a, bottom, (left + right) / 2)) << "the bottom is closed:\n" << picture(a);
}

// The letters outside ASCII in the titles: each is its base letter with an accent on top.
TEST(Font, TitleLettersAreTheirBaseLettersWithAnAccent) {
    struct Case {
        unsigned char code;
        char base;
        const char* name;
    };
    const Case cases[] = {
        {0x93, 'o', "o circumflex"}, {0xA1, 'i', "i acute"}, {0x82, 'e', "e acute"}, {0xA2, 'o', "o acute"}};
    for (const Case& c : cases) {
        const Glyph accented = glyphOf(c.code), base = glyphOf(static_cast<unsigned char>(c.base));
        const std::string both =
            std::string("expected ") + c.name + ", actual\n" + picture(accented) + "base letter\n" + picture(base);
        EXPECT_NE(accented, base) << both;
        EXPECT_GT(inkInRows(accented, 0, 1), 0) << "no accent in the top rows; " << both;
        for (int row = 5; row < 8; ++row) EXPECT_EQ(accented[row], base[row]) << "row " << row << "; " << both;
    }
    EXPECT_NE(glyphOf(0x93), glyphOf(0xA2)) << "the two accents on o look the same";
}

}  // namespace
