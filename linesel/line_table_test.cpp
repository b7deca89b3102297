/*
 * Writes files into a temporary folder, loads them with ReadLineTable and compares whole tables,
 * single entries or the error number raised. Entries turns a table into strings, so one comparison
 * covers every line and the empty entry at index count. The tests put line ends around a read
 * block's edge, keep varying sets of lines, index past the table, and change the file between the
 * two passes through the betweenPasses callback.
 */
#include "linesel/line_table.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "linesel/test_files.h"
#include "runtime/error.h"
#include "runtime/line_reader.h"
#include "runtime/test_support.h"

using namespace GetLines;

namespace {

// Every entry of the table, the last (index count) included.
std::vector<std::string> Entries(const LineTable& table)
{
    // Copies, because line() returns a view into the table's own buffer and one caller passes a
    // temporary table.
    std::vector<std::string> entries;
    // An int counter, since a 16-bit one could never exceed a count of 32767 and would not end the
    // loop.
    for (int i = 0; i <= table.count(); ++i)
        entries.emplace_back(table.line(static_cast<std::int16_t>(i)));
    return entries;
}

} // namespace

TEST(LineTable, SplitsAtLfAcrossReadBlocks)
{
    // Line ends on both sides of a read block's edge.
    const std::size_t block = LineReader::kBlockSize;
    const std::string full(block, 'x');
    // One byte short of a block, so the byte added next is the block's last and the one after it
    // opens the next block: with "\r\n" the CR and its LF land in different blocks.
    const std::string almost(block - 1, 'x');
    const struct {
        const char* name;
        std::string bytes;
        // Holds the empty entry after the last line too, so the count is one less than its size:
        // "ends" has four lines and five entries. A CR without an LF after it stays in its line.
        std::vector<std::string> entries;
    } cases[] = {
        { "block", full, { full, "" } },
        { "block-lf", almost + "\n", { almost, "" } },
        { "block-lf-y", almost + "\ny", { almost, "y", "" } },
        { "crlf-on-edge", almost + "\r\ny", { almost, "y", "" } },
        { "cr-on-edge", almost + "\ry", { almost + "\ry", "" } },
        { "two-blocks-lf", full + full + "\n", { full + full, "" } },
        { "ends", "a\n\r\n\nb\r", { "a", "", "", "b\r", "" } },
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const auto file = WriteBytes(folder / c.name, c.bytes);
        const LineTable table = ReadLineTable(file);
        EXPECT_EQ(table.count(), static_cast<std::int16_t>(c.entries.size() - 1)) << c.name;
        EXPECT_EQ(Entries(table), c.entries) << c.name;
        // Kept alone, each line reads the same.
        for (std::size_t k = 0; k < c.entries.size(); ++k) {
            // With a single number kept, the reader must skip k lines first, and for k above 0
            // line() must search for the number, because its place is 0 rather than k.
            const std::int16_t n[] = { static_cast<std::int16_t>(k) };
            EXPECT_EQ(ReadLineTable(file, n).line(n[0]), c.entries[k]) << c.name << " line " << k;
        }
    }
}

TEST(LineTable, KeepsOnlyTheLinesAskedFor)
{
    // Short lines over several read blocks, and lines that cross them.
    std::string bytes = NumberedLines(30000, "\n", "\n");
    // Numbered lines take entries 0 to 29999, the y line is 30000 and "zzz", which has no line
    // end, is 30001. The count is therefore 30002, which is also the index of the empty entry.
    bytes += std::string(70000, 'y') + "\r\n" + std::string(3, 'z');
    TempFolder folder;
    const auto file = WriteBytes(folder / "lines", bytes);
    const LineTable all = ReadLineTable(file);
    ASSERT_EQ(all.count(), 30002);

    const std::vector<std::vector<std::int16_t>> lists = {
        { 0 }, { 30001 }, { 30002 }, { 29999, 30000, 30001 }, { 7, 7, 3 }, // any order, repeats
        { 1000, 6553, 6554, 20000 },
        { -1, 5, 30003, 32767 }, // numbers outside the table are ignored
    };
    for (const auto& list : lists) {
        const LineTable kept = ReadLineTable(file, list);
        EXPECT_EQ(kept.count(), all.count());
        for (const std::int16_t n : list) {
            if (n >= 0 && n <= all.count()) {
                EXPECT_EQ(kept.line(n), all.line(n)) << "line " << n;
            }
        }
        // The range check comes before the search among kept numbers, so this is error 9 and not a
        // logic_error, even for the list that names 30003.
        EXPECT_EQ(ErrorOf([&] { kept.line(30003); }), Err::SubscriptOutOfRange);
    }
    // Entry 6 is inside the table, so only the search for a kept number can reject it.
    const std::int16_t one[] = { 5 };
    EXPECT_THROW(ReadLineTable(file, one).line(6), std::logic_error) << "a line not kept";
}

TEST(LineTable, IndexOutsideTheTableFails)
{
    // Two lines give a count of 2: index 2 is the empty entry and 3 is the first one outside.
    TempFolder folder;
    const LineTable table = ReadLineTable(WriteBytes(folder / "two", "a\nb\n"));
    EXPECT_EQ(ErrorOf([&] { table.line(-1); }), Err::SubscriptOutOfRange);
    EXPECT_EQ(ErrorOf([&] { table.line(3); }), Err::SubscriptOutOfRange);
    EXPECT_EQ(table.line(2), "");
}

TEST(LineTable, FileChangedBetweenThePasses)
{
    // The first pass counts the file's lines; the table keeps that size
    // whatever the second pass finds.
    const struct {
        const char* name;
        std::string before;
        std::string after; // empty string with remove: the file is gone
        bool remove;
        std::vector<std::string> entries;
        // 0 means the load succeeds and entries are compared. Growing from 32767 to 32768 lines is
        // Overflow, while 32766 to 32768 is two lines more than counted and so
        // SubscriptOutOfRange.
        int error;
    } cases[] = {
        { "one-more", "a\nb\n", "a\nb\nc\n", false, { "a", "b", "c" }, 0 },
        { "two-more", "a\nb\n", "a\nb\nc\nd", false, {}, Err::SubscriptOutOfRange },
        { "fewer", "a\nb\nc\n", "z\r\n", false, { "z", "", "", "" }, 0 },
        { "longer-lines", "a\nb\n", "aaaaaaaaaa\nbbbbbbbbbbbbbbbbbbbb", false,
            { "aaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbb", "" }, 0 },
        { "emptied", "a\n", "", false, {}, Err::InputPastEnd },
        { "removed", "a\n", "", true, {}, Err::FileNotFound },
        { "most-then-one-more", NumberedLines(32767, "\n", "\n"), NumberedLines(32768, "\n", "\n"),
            false, {}, Err::Overflow },
        { "one-below-then-two-more", NumberedLines(32766, "\n", "\n"),
            NumberedLines(32768, "\n", "\n"), false, {}, Err::SubscriptOutOfRange },
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const auto file = WriteBytes(folder / c.name, c.before);
        // Expected to be 1 for failing cases too, as each of their errors arises in the second
        // pass, after the callback has run.
        int passes = 0;
        const auto change = [&] {
            ++passes;
            if (c.remove)
                std::filesystem::remove(file);
            else
                WriteBytes(folder / c.name, c.after);
        };
        std::vector<std::string> entries;
        EXPECT_EQ(ErrorOf([&] { entries = Entries(ReadLineTable(file, change)); }), c.error)
            << c.name;
        EXPECT_EQ(passes, 1) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(entries, c.entries) << c.name;
        }

        // Keeping only the first and last entries changes nothing.
        WriteBytes(folder / c.name, c.before);
        std::vector<std::int16_t> ends;
        std::string first;
        std::string last;
        EXPECT_EQ(ErrorOf([&] {
            // The max keeps the unsigned subtraction from wrapping when a failing case lists no
            // entries; it then keeps entry 0 twice. "fewer" keeps 0 and 3, and since only one line
            // is left in the file, entry 3 has no end and reads as empty.
            ends = { 0, static_cast<std::int16_t>(std::max<std::size_t>(c.entries.size(), 1) - 1) };
            const LineTable table = ReadLineTable(file, ends, change);
            // Copied into strings that outlive the table, which is destroyed when the lambda
            // returns.
            first = table.line(0);
            last = table.line(table.count());
        }),
            c.error)
            << c.name << ", first and last kept";
        if (c.error == 0) {
            EXPECT_EQ(first, c.entries.front()) << c.name;
            EXPECT_EQ(last, c.entries.back()) << c.name;
        }
    }
}
