#include "linesel/line_table.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "linesel/test_files.h"
#include "runtime/error.h"
#include "runtime/test_support.h"

using namespace GetLines;

namespace {

// Every entry of the table, the last (index count) included.
std::vector<std::string> Entries(const LineTable& table)
{
    std::vector<std::string> entries;
    for (int i = 0; i <= table.count(); ++i)
        entries.emplace_back(table.line(static_cast<std::int16_t>(i)));
    return entries;
}

} // namespace

TEST(LineTable, SplitsAtLfAcrossReadBlocks)
{
    // The reader takes 64 KiB at a time: these put line ends on both sides
    // of a block's edge.
    const std::size_t block = 64 * 1024;
    const std::string full(block, 'x');
    const std::string almost(block - 1, 'x');
    const struct {
        const char* name;
        std::string bytes;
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
        const LineTable table = ReadLineTable(folder.write(c.name, c.bytes));
        EXPECT_EQ(table.count(), static_cast<std::int16_t>(c.entries.size() - 1)) << c.name;
        EXPECT_EQ(Entries(table), c.entries) << c.name;
    }
}

TEST(LineTable, IndexOutsideTheTableFails)
{
    TempFolder folder;
    const LineTable table = ReadLineTable(folder.write("two", "a\nb\n"));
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
        const auto file = folder.write(c.name, c.before);
        int passes = 0;
        const auto change = [&] {
            ++passes;
            if (c.remove)
                std::filesystem::remove(file);
            else
                folder.write(c.name, c.after);
        };
        std::vector<std::string> entries;
        EXPECT_EQ(ErrorOf([&] { entries = Entries(ReadLineTable(file, change)); }), c.error)
            << c.name;
        EXPECT_EQ(passes, 1) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(entries, c.entries) << c.name;
        }
    }
}
