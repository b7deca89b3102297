/*
 * Writes character files into a temporary folder, loads them and compares the outcome, either as a
 * short description or as levels. The table cases on version, levels and rows start from a valid
 * 23-line file with level 1 in every row and change one thing, so a rejection or a different level
 * can be put down to that change. Two fixtures supply complete files as well.
 */
#include "charfile/load.h"

#include <gtest/gtest.h>

#include "charfile/snapshot.h"
#include "charfile/test_files.h"
#include "runtime/test_support.h"

using namespace CharFile;
using namespace CharFileTest;

namespace {

// Level 1 is in range for every row and differs from the 0 that a zeroed Loaded starts with, so a
// row that was not filled in shows up.
constexpr Levels kAllOne { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

TEST(LoadLevels, VersionLinePassesOrRejects)
{
    // The check compares nine characters and ignores what follows, so "version 12" passes as
    // "version 1" with a 2 after it. "version1" has eight characters and fails on length alone.
    static const struct {
        const char* line0;
        bool passes;
    } cases[] = {
        { "version 1", true },
        { "Version 1", true },
        { "VERSION 1", true },
        { "vErSiOn 1 and more", true },
        { "version 12", true },
        { "version 10", true },
        { "version 1.5", true },
        { "version 2", false },
        { " version 1", false },
        { "version", false },
        { "version1", false },
        { "", false },
    };
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const auto& c : cases) {
        auto lines = CharacterLines(kAllOne);
        lines[0] = c.line0;
        WriteBytes(file, Lines(lines));
        const LoadOutcome outcome = LoadLevels(file);
        if (c.passes)
            EXPECT_EQ(LevelsOf(outcome), kAllOne) << '"' << c.line0 << '"';
        else
            EXPECT_EQ(Describe(outcome), "not version 1") << '"' << c.line0 << '"';
    }
}

// A file that cannot be read at all is rejected with why.
TEST(LoadLevels, UnreadableFileSaysWhy)
{
    TempFolder folder;
    WriteBytes(folder / "empty.mpc", "");
    // A file holds at most 32767 lines.
    WriteBytes(
        folder / "long.mpc", Lines(CharacterLines(kAllOne)) + std::string(32767 - 23 + 1, '\n'));
    // A line that a load looks at may be as long as a snapshot keeps, and
    // not a byte longer; lines it does not look at may be any length.
    auto lines = CharacterLines(kAllOne);
    lines[3] = std::string(kMaxLineBytes, 'x');
    lines[22] = std::string(kMaxLineBytes * 4, 'x');
    WriteBytes(folder / "longest.mpc", Lines(lines));
    lines[3] += 'x';
    WriteBytes(folder / "too-long.mpc", Lines(lines, "\r\n"));
    lines = CharacterLines(kAllOne);
    // The line still begins with "version 1" and would pass the version check, but its length is
    // tested first and rejects it.
    lines[0] += std::string(kMaxLineBytes, ' ');
    WriteBytes(folder / "long-version.mpc", Lines(lines));
    // In long.mpc, 23 lines and 32745 empty ones make 32768, one over the limit. The two absent
    // files differ in what is missing: the file itself, or the folder it should be in.
    const struct {
        std::filesystem::path file;
        const char* why;
    } cases[] = {
        { folder / "empty.mpc", "empty" },
        { folder / "missing.mpc", "unreadable 53 File not found" },
        { folder / "gone" / "a.mpc", "unreadable 76 Path not found" },
        { folder.path(), "not a regular file" },
        { folder / "long.mpc", "unreadable 6 Overflow" },
        { folder / "longest.mpc", "loaded" },
        { folder / "too-long.mpc", "line 3 too long" },
        { folder / "long-version.mpc", "line 0 too long" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(LoadLevels(c.file)), c.why) << c.file;
}

// Each stored text on line 7 (row 1, highest level 8) and the level read from it.
TEST(LoadLevels, LevelIsTheEighthCharacterFromTheLineEnd)
{
    // ".000000" takes the last seven characters, so the eighth from the end is the digit before
    // the point: 12.000000 gives 2. With eight decimals it is the first decimal, 0, and in "value:
    // 3.5" it is the "l" of "value", which is no digit. A trailing space moves the point itself
    // into that place. The bin number plays no part, so 25 and 99 load as well.
    static const struct {
        const char* line7;
        int level; // -1: row 1 holds no level
    } cases[] = {
        { "bin: 20 value: 8.000000", 8 },
        { "bin: 20 value: 12.000000", 2 },
        { "bin: 20 value: -1.000000", 1 },
        { "bin: 20 value: 3.00000000", 0 },
        { "bin: 25 value: 3.000000", 3 },
        { "bin: 99 value: 7.000000", 7 },
        { "5", 5 },
        { "1234567", 1 },
        { "12345678", 1 },
        { "bin: 20 value: 3.5", -1 },
        { "bin: 20 value: 0.000000 ", -1 },
        { "bin: 20 value: 9.000000", -1 },
        { "bin: 20 value: x.000000", -1 },
        { "", -1 },
        { " ", -1 },
    };
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const auto& c : cases) {
        auto lines = CharacterLines(kAllOne);
        lines[7] = c.line7;
        // The level is counted from the end of the line without its line end, so both kinds of
        // file must give the same result.
        for (const char* eol : { "\n", "\r\n" }) {
            WriteBytes(file, Lines(lines, eol));
            const LoadOutcome outcome = LoadLevels(file);
            const bool crlf = eol[0] == '\r';
            if (c.level < 0) {
                EXPECT_EQ(Describe(outcome), "row 1 holds no level")
                    << '"' << c.line7 << '"' << crlf;
            } else {
                // The other rows must keep their 1, which catches a level stored in the wrong row.
                Levels expected = kAllOne;
                expected[0] = c.level;
                EXPECT_EQ(LevelsOf(outcome), expected) << '"' << c.line7 << '"' << crlf;
            }
        }
    }
}

// A bad row anywhere rejects the file, naming the row.
TEST(LoadLevels, BadRowIsNamed)
{
    // Rows 1 and 2 have different limits: 9 is over row 1's highest of 8, and 5 is over row 2's
    // highest of 4. The row here counts from 0, but the expected text counts from 1.
    static const struct {
        std::size_t row; // 0-based
        const char* text;
        const char* why;
    } cases[] = {
        { 1, "bin: 21 value: 5.000000", "row 2 holds no level" },
        { 0, "bin: 20 value: 9.000000", "row 1 holds no level" },
        { 2, "bin: 22 value: 3.5", "row 3 holds no level" },
        { 14, "", "row 15 holds no level" },
        { 14, "bin: 34 value: 4.000000 ", "row 15 holds no level" },
    };
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const auto& c : cases) {
        auto lines = CharacterLines(kAllOne);
        lines[7 + c.row] = c.text;
        WriteBytes(file, Lines(lines));
        EXPECT_EQ(Describe(LoadLevels(file)), c.why) << c.row << " " << c.text;
    }
}

TEST(LoadLevels, ShortFileFailsAtItsFirstMissingRow)
{
    static const struct {
        std::size_t lineCount;
        const char* why;
    } cases[] = {
        { 15, "row 9 holds no level" }, // ends at line 14
        { 8, "row 2 holds no level" },
        { 3, "row 1 holds no level" }, // line 7 lies far past the end
        { 1, "row 1 holds no level" },
        { 21, "row 15 holds no level" },
    };
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const auto& c : cases) {
        auto lines = CharacterLines(kAllOne);
        lines.resize(c.lineCount);
        WriteBytes(file, Lines(lines));
        EXPECT_EQ(Describe(LoadLevels(file)), c.why) << c.lineCount << " lines";
    }
}

TEST(LoadLevels, MessageIsLine21AsFetched)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    auto lines = CharacterLines(kAllOne);
    // The CR sits far enough from the end to leave the level's place alone, so row 15 still reads
    // 1.
    lines[21] = "bin:\r34 value: 1.000000"; // a lone CR is part of the text
    for (int extra = 0; extra < 10; ++extra)
        lines.push_back("line " + std::to_string(23 + extra));
    for (const char* eol : { "\n", "\r\n" }) {
        WriteBytes(file, Lines(lines, eol));
        const LoadOutcome outcome = LoadLevels(file);
        const auto* loaded = std::get_if<Loaded>(&outcome);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->levels, kAllOne);
        // The CR LF is expected for the LF file too, because a fetched line ends that way whatever
        // the file holds.
        EXPECT_EQ(loaded->message, "bin:\r34 value: 1.000000\r\n");
    }
}

TEST(LoadLevels, FixturesLoadTheirLevels)
{
    TempFolder folder;
    for (const char* name : { "kyle-lf.mpc", "kyle-crlf.mpc" }) {
        const auto file = folder / name;
        WriteBytes(file, Fixture(name));
        const LoadOutcome outcome = LoadLevels(file);
        const auto* loaded = std::get_if<Loaded>(&outcome);
        ASSERT_NE(loaded, nullptr) << name;
        EXPECT_EQ(loaded->levels, kKyleLevels) << name;
        EXPECT_EQ(loaded->message, "bin: 34 value: 0.000000\r\n") << name;
    }
}

TEST(LoadLevels, SecondFileReplacesTheFirstsLevels)
{
    TempFolder folder;
    WriteBytes(folder / "kyle.mpc", Fixture("kyle-lf.mpc"));
    WriteBytes(folder / "ones.mpc", Lines(CharacterLines(kAllOne)));
    EXPECT_EQ(LevelsOf(LoadLevels(folder / "kyle.mpc")), kKyleLevels);
    // The first file has level 0 in row 15 and this one has 1, so a level left over from the
    // earlier load would fail the comparison.
    EXPECT_EQ(LevelsOf(LoadLevels(folder / "ones.mpc")), kAllOne);
}

} // namespace
