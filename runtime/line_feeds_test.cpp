#include "runtime/line_feeds.h"

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

TEST(CountLineFeeds, CountsAsAPlainLoopDoes)
{
    // Sizes around the 64-byte steps and the 255-step sums, each at every
    // start within a step, for text without LFs, all LFs and a mix.
    std::mt19937 random(7);
    const std::size_t sizes[] = { 0, 1, 15, 16, 63, 64, 65, 127, 128, 200, 255 * 64 - 1, 255 * 64,
        255 * 64 + 1, 3 * 255 * 64 + 100, 100000 };
    for (const char* kind : { "none", "all", "mixed" }) {
        std::string text(100000 + 64, 'x');
        for (char& c : text) {
            if (kind == std::string("all"))
                c = '\n';
            else if (kind == std::string("mixed"))
                c = "\nx\r\0\x8a"[random() % 5];
        }
        for (const std::size_t size : sizes) {
            for (std::size_t start = 0; start < 64; start += 7) {
                const char* data = text.data() + start;
                const auto expected = static_cast<std::size_t>(std::count(data, data + size, '\n'));
                EXPECT_EQ(CountLineFeeds(data, size), expected)
                    << kind << " " << size << "+" << start;
                EXPECT_EQ(CountLineFeedsBaseline(data, size), expected)
                    << kind << " " << size << "+" << start;
            }
        }
    }
}
