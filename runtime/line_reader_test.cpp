/*
 * Runs LineReader over files written to a temporary folder, and ReadStop both through it and
 * alone. Tables give each file's bytes with the lines or the error they must yield. The same bytes
 * go through next and through skip, which find line ends by separate code and must agree on where
 * each line begins. The stop tests depend on the order of calls: what was requested or committed
 * first decides the outcome.
 */
#include "runtime/line_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "runtime/test_support.h"

namespace {

// A file of at least this many bytes gets a buffer of exactly this size; a smaller one gets its
// size plus one.
constexpr std::size_t kBlock = LineReader::kBlockSize;

// Errors from the constructor and from next both pass through to the caller, so one call can test
// every cap.
std::vector<std::string> ReadAll(const std::filesystem::path& file, LineCaps caps = {})
{
    LineReader reader(file, caps);
    std::vector<std::string> lines;
    for (std::string line; reader.next(line);)
        lines.push_back(line);
    EXPECT_EQ(reader.lines(), static_cast<std::int64_t>(lines.size()));
    return lines;
}

// Line ends on both sides of the reader's block edges, and each way a line
// can end.
TEST(LineReader, SplitsAtLfAndKeepsOtherCrs)
{
    const std::string full(kBlock, 'x');
    // The character put after these falls on the first block's last byte. With "\r\ny" the CR is
    // copied out as text, then dropped once the next block turns out to begin with LF; with "\ry"
    // it stays.
    const std::string almost(kBlock - 1, 'x');
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        { "empty", "", {} },
        { "one lf", "\n", { "" } },
        { "crlf, lf, lone cr, no end", "a\r\nb\nc\rd\r\n\ne", { "a", "b", "c\rd", "", "e" } },
        { "cr at the very end", "a\r", { "a\r" } },
        { "a block", full, { full } },
        { "lf last in a block", almost + "\n", { almost } },
        { "lf first in the next block", full + "\ny", { full, "y" } },
        { "cr and lf split by the edge", almost + "\r\ny", { almost, "y" } },
        { "lone cr on the edge", almost + "\ry", { almost + "\ry" } },
        { "a line over two blocks", full + full + "\n", { full + full } },
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const auto file = WriteBytes(folder / "f", c.bytes);
        // k runs up to the number of lines, where skip still returns k and next must report the
        // end.
        EXPECT_EQ(ReadAll(file), c.lines) << c.name;
        // Passing over k lines lands where k reads do.
        for (std::size_t k = 0; k <= c.lines.size(); ++k) {
            LineReader reader(file);
            EXPECT_EQ(reader.skip(static_cast<std::int64_t>(k)), static_cast<std::int64_t>(k))
                << c.name;
            std::string line;
            EXPECT_EQ(reader.next(line), k < c.lines.size()) << c.name << " after " << k;
            if (k < c.lines.size()) {
                EXPECT_EQ(line, c.lines[k]) << c.name << " after " << k;
            }
        }
        LineReader reader(file);
        EXPECT_EQ(reader.skip(1000000), static_cast<std::int64_t>(c.lines.size())) << c.name;
        EXPECT_EQ(reader.bytes(), c.bytes.size()) << c.name;
    }
}

TEST(LineReader, CapsAreOverflowAtTheByteOrLineThatGoesOver)
{
    TempFolder folder;
    // Ten bytes, three lines, the longest three bytes without its CR: each cap is tried at its
    // exact value and one below.
    const auto file = WriteBytes(folder / "f", "abc\r\nde\nf\n");
    const struct {
        const char* what;
        LineCaps caps;
        int error;
    } cases[] = {
        { "the file's size", { .fileBytes = 10 }, 0 },
        { "a byte less", { .fileBytes = 9 }, Err::Overflow },
        { "the longest line, its CR not counted", { .lineBytes = 3 }, 0 },
        { "a byte shorter", { .lineBytes = 2 }, Err::Overflow },
        { "as many lines", { .lines = 3 }, 0 },
        { "one fewer", { .lines = 2 }, Err::Overflow },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ReadAll(file, c.caps); }), c.error) << c.what;
    }
    // Passing over lines counts them against the cap too.
    LineReader reader(file, { .lines = 2 });
    EXPECT_EQ(reader.skip(2), 2);
    EXPECT_EQ(ErrorOf([&] { reader.skip(1); }), Err::Overflow);
}

// A stop is met before the next block is read, never inside one; a stop not
// asked for changes nothing, and its pace is waited for before each block.
TEST(LineReader, AStopEndsTheReadAtTheNextBlock)
{
    TempFolder folder;
    const std::string line(100, 'x');
    std::string bytes;
    // Lines of 101 bytes pass 196608 at the 1947th, making 196647 bytes: three full blocks and 39
    // bytes. That short read marks the end, so the pace is not asked a fifth time.
    while (bytes.size() < 3 * kBlock)
        bytes += line + "\n";
    const auto file = WriteBytes(folder / "f", bytes);

    struct CountingPace : ReadPace {
        void beforeBlock() const override { ++blocks; }
        mutable int blocks = 0;
    } pace;
    ReadStop stop(&pace);
    EXPECT_EQ(ReadAll(file, { .stop = &stop }), ReadAll(file));
    EXPECT_EQ(pace.blocks, 4) << "three blocks and the rest";

    LineReader reader(file, { .stop = &stop });
    std::string text;
    ASSERT_TRUE(reader.next(text));
    stop.request();
    // The rest of the first block still comes.
    const auto inFirstBlock = static_cast<std::int64_t>(kBlock / (line.size() + 1));
    // 65536 / 101 gives 648 whole lines in the first block; next took one, so 647 remain, then 88
    // bytes of an unfinished line. Going past those needs a second block, where the stop is met
    // before the byte count grows.
    EXPECT_EQ(reader.skip(inFirstBlock - 1), inFirstBlock - 1);
    EXPECT_THROW(reader.skip(2), ReadCancelled);
    EXPECT_EQ(reader.bytes(), kBlock);

    // Opening reads no block, so even a stop already requested lets the constructor finish.
    LineReader stopped(file, { .stop = &stop });
    EXPECT_THROW(stopped.next(text), ReadCancelled);
    EXPECT_EQ(stopped.bytes(), 0u);
}

// Work that commits is stopped by a stop asked for before, and by none
// after: a save that has begun to write finishes.
TEST(ReadStop, AStopIsTakenOnlyBeforeTheWorkCommits)
{
    ReadStop before;
    before.request();
    EXPECT_THROW(before.commit(), ReadCancelled);
    EXPECT_TRUE(before.requested());
    EXPECT_FALSE(before.committed());

    ReadStop after;
    after.commit();
    // request changes the state only from Running, so after commit it does nothing.
    after.request();
    EXPECT_FALSE(after.requested());
    EXPECT_TRUE(after.committed());
    EXPECT_NO_THROW(after.beforeBlock());
}

TEST(LineReader, OnlyARegularFileIsOpened)
{
    TempFolder folder;
    EXPECT_EQ(ErrorOf([&] { LineReader(folder.path()); }), Err::PathFileAccess);
    EXPECT_EQ(ErrorOf([&] { LineReader(folder / "missing"); }), Err::FileNotFound);
    // A missing folder must be told from a missing file, which the open's error is mapped to with
    // the help of the path.
    EXPECT_EQ(ErrorOf([&] { LineReader(folder / "gone" / "missing"); }), Err::PathNotFound);
}

} // namespace
