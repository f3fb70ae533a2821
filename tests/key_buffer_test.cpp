// The type-ahead that both back ends fill: at most 16 keys as a PC keyboard kept them, a key
// without a character one key of two codes, further keys dropped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presenter.h"

namespace {

std::vector<int> readAll(KeyBuffer& keys) {
    std::vector<int> codes;
    while (keys.waiting()) codes.push_back(keyBufferTake(keys));
    return codes;
}

TEST(KeyBuffer, HoldsSixteenKeysAndDropsTheRest) {
    struct Case {
        const char* name;
        int plain, extended;  // pushed: first the plain keys ('a', 'b', ...), then F1, F2, ...
        std::size_t codes;    // codes read back
    };
    const Case cases[] = {
        {"fifteen", 15, 0, 15},
        {"sixteen", 16, 0, 16},
        {"twenty", 20, 0, 16},
        {"sixteen without a character", 0, 16, 32},
        {"twenty without a character", 0, 20, 32},
        {"ten and ten", 10, 10, 10 + 2 * 6},
    };
    for (const Case& c : cases) {
        KeyBuffer keys;
        int accepted = 0;
        for (int i = 0; i < c.plain; ++i) accepted += keyBufferPush(keys, static_cast<std::uint8_t>('a' + i));
        for (int i = 0; i < c.extended; ++i) accepted += keyBufferPush(keys, static_cast<std::uint8_t>(59 + i), true);
        EXPECT_EQ(accepted, std::min(16, c.plain + c.extended)) << c.name;
        const std::vector<int> codes = readAll(keys);
        EXPECT_EQ(codes.size(), c.codes) << c.name;
        if (c.plain > 0) {
            EXPECT_EQ(codes.front(), 'a') << c.name << ": the first keys stay, the last are dropped";
        }
    }
}

TEST(KeyBuffer, AKeyWithoutACharacterIsZeroThenItsCodeAndLeavesAtItsZero) {
    KeyBuffer keys;
    for (int i = 0; i < 16; ++i) keyBufferPush(keys, 72, true);  // Up, 16 times
    EXPECT_FALSE(keyBufferPush(keys, 'x'));
    EXPECT_EQ(keyBufferTake(keys), 0);
    EXPECT_TRUE(keys.waiting()) << "its second code waits";
    EXPECT_TRUE(keyBufferPush(keys, 'x')) << "the key whose 0 was read has left the buffer";
    EXPECT_EQ(keyBufferTake(keys), 72);
    std::vector<int> rest = readAll(keys);
    ASSERT_EQ(rest.size(), 31u);
    EXPECT_EQ(rest.back(), 'x');
}

// The headless back end fills the same buffer: a script of 20 keys at one moment gives 16.
TEST(KeyBuffer, TheHeadlessBackEndKeepsSixteenToo) {
    std::string script;
    for (int i = 0; i < 20; ++i) script += "0:" + std::string(1, static_cast<char>('a' + i)) + " ";
    script += "0:f1";
    ScreenOptions options;
    options.backend = Backend::headless;
    options.keys = script;
    KeyBuffer keys;
    std::string error;
    std::unique_ptr<Presenter> presenter = openHeadlessPresenter(options, keys, error);
    ASSERT_TRUE(presenter) << error;
    presenter->poll();
    const std::vector<int> codes = readAll(keys);
    ASSERT_EQ(codes.size(), 16u);
    EXPECT_EQ(codes.front(), 'a');
    EXPECT_EQ(codes.back(), 'p');
}

}  // namespace
