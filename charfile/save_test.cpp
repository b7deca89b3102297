/*
 * Writes character files into temporary folders, saves levels over them and compares what is then
 * on disk, byte for byte where it can, with text built by hand or by the helpers of test_files.h.
 * The Save and Compose groups cover what a good save writes; SaveFailure covers refusals, failed
 * writes and stops, after which the old bytes must still be there. Outcomes are compared as the
 * words Describe gives them. A save reads the file anew before it writes, so several tests change
 * or remove the file after a load to see it judged again.
 */
#include "charfile/save.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "charfile/compose.h"
#include "charfile/load.h"
#include "charfile/snapshot.h"
#include "charfile/test_files.h"
#include "linesel/get_lines.h"
#include "runtime/error.h"
#include "runtime/line_reader.h"
#include "runtime/test_support.h"

using namespace CharFile;
using namespace CharFileTest;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Whether this process still has file open: Windows then refuses a handle
// that shares nothing. (Wine counts no handles, so counting cannot tell.)
bool HeldOpen(const fs::path& file)
{
    const HANDLE only
        = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Another failure, such as a missing file, counts as not held open.
    if (only == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    // The probe's own handle would otherwise stand in the way of the next save or probe.
    CloseHandle(only);
    return false;
}
#else
std::size_t OpenFileCount()
{
    // The iterator itself holds a descriptor while it counts, so the result is one too high each
    // time; only the difference between two calls means anything.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}
#endif

TEST(Save, HeadLinesThenTheSlidersInTheGamesLayout)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    auto lines = CharacterLines(kZero);
    lines[0] = "version 1 T0";
    lines[1] = "T1";
    lines[2] = "T2";
    lines[3] = "T3";
    lines[4] = "T4";
    WriteBytes(file, Lines(lines));
    Levels levels {};
    levels[0] = 8;
    ASSERT_EQ(Describe(Save(file, levels, kWeirdchar)), "saved");
    // The input ended its lines with a bare LF, so the CR LFs here come from the save. Its closing
    // line said 3.000000 stars, which the save replaces by 0.000000.
    EXPECT_EQ(ReadBytes(file),
        "version 1 T0\r\nT1\r\nT2\r\nT3\nT4\r\n\nforcepowers:\n"
        "bin: 20 value: 8.000000\nbin: 21 value: 0.000000\nbin: 22 value: 0.000000\n"
        "bin: 23 value: 0.000000\nbin: 24 value: 0.000000\nbin: 25 value: 0.000000\n"
        "bin: 26 value: 0.000000\nbin: 27 value: 0.000000\nbin: 28 value: 0.000000\n"
        "bin: 29 value: 0.000000\nbin: 30 value: 0.000000\nbin: 31 value: 0.000000\n"
        "bin: 32 value: 0.000000\nbin: 33 value: 0.000000\nbin: 34 value: 0.000000\n"
        "spendable stars: 0.000000\r\n");
}

TEST(Compose, PartsAsTheWindowJoinsThem)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    WriteBytes(file, Fixture("kyle-crlf.mpc"));
    EXPECT_EQ(GetTopPart(Snapshot(file), kWeirdchar),
        "version 1\r\nmodel: ky.3do\r\nsoundclass: ky.snd\r\nsidemat: sabergreen0.mat\n"
        "tipmat: sabergreen1.mat\r\n\nforcepowers:\n");
    const std::string entries = SavedEntries(kKyleLevels);
    EXPECT_EQ(GetFPLevs(kKyleLevels, kWeirdchar), entries);
    // The composed text stops at the star count; the CR LF that ends a saved file is added when it
    // is written.
    EXPECT_EQ(ComposeText(Snapshot(file), kKyleLevels, kWeirdchar),
        GetTopPart(Snapshot(file), kWeirdchar) + entries + "spendable stars: 0.000000");
    // Every line end of the entries and the fixed lines is w.
    EXPECT_EQ(GetFPLevs(kZero, "|").substr(0, 24), "bin: 20 value: 0.000000|");
    // A snapshot of a missing file has no lines, and composing does not refuse it: five bars stand
    // for the absent head lines, the sixth for the empty line before forcepowers.
    EXPECT_EQ(GetTopPart(Snapshot(folder / "missing.mpc"), "|"), "||||||forcepowers:|");
}

TEST(Save, EditorWrittenFileSavesToTheSameBytes)
{
    TempFolder folder;
    for (const char* name : { "kyle-lf.mpc", "kyle-crlf.mpc" }) {
        const auto file = folder / name;
        WriteBytes(file, Fixture(name));
        ASSERT_EQ(Describe(Save(file, *LevelsOf(LoadLevels(file)), kWeirdchar)), "saved") << name;
        // The first save may change line ends and the star count. From then on the same levels
        // must give the same bytes.
        const std::string first = ReadBytes(file);
        EXPECT_EQ(LevelsOf(LoadLevels(file)), kKyleLevels) << name;
        ASSERT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "saved") << name;
        EXPECT_EQ(ReadBytes(file), first) << name;
    }
}

TEST(Save, MovingForce3ChangesOnlyLine9)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    WriteBytes(file, Fixture("kyle-lf.mpc"));
    // Saving once first gives the file a save's own line ends and star count, so that the second
    // save can differ in the moved row alone.
    ASSERT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "saved");
    const std::string before = ReadBytes(file);
    Levels levels = *LevelsOf(LoadLevels(file));
    levels[2] = 2;
    ASSERT_EQ(Describe(Save(file, levels, kWeirdchar)), "saved");
    std::string expected = before;
    const std::string old = "bin: 22 value: 1.000000\n";
    expected.replace(expected.find(old), old.size(), "bin: 22 value: 2.000000\n");
    EXPECT_EQ(ReadBytes(file), expected);
    // GetLinesText ends the line with CR LF although the file has a bare LF there.
    EXPECT_EQ(GetLines::GetLinesText(file, "9"), "bin: 22 value: 2.000000\r\n");
}

TEST(Save, LongFileSavedAs23Lines)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    auto lines = CharacterLines(kKyleLevels);
    lines[5] = "line five";
    lines[6] = "line six";
    lines[22] = "spendable stars: 7.000000";
    for (int extra = 23; extra < 30; ++extra)
        lines.push_back("line " + std::to_string(extra));
    WriteBytes(file, Lines(lines));
    ASSERT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "saved");
    const std::string saved = ReadBytes(file);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 23);
    EXPECT_EQ(saved,
        "version 1\r\nmodel: ky.3do\r\nsoundclass: ky.snd\r\nsidemat: sabergreen0.mat\n"
        "tipmat: sabergreen1.mat\r\n"
            + SavedBody(kKyleLevels));
}

// Head lines as they stand on disk, and what each becomes in the saved file.
TEST(Save, HeadLinesKeepTheirBytes)
{
    static const struct {
        const char* name;
        std::string file;
        std::string savedHead;
    } cases[] = {
        { "CR LF line 3", "version 1\r\na\r\nb\r\nc\r\nd\r\n", "version 1\r\na\r\nb\r\nc\nd\r\n" },
        { "empty line 2", "version 1\na\n\nc\nd\n", "version 1\r\na\r\n\nc\nd\r\n" },
        { "empty lines 1 to 4", "version 1\n\n\n\n\n", "version 1\r\n\n\n\n\n" },
        { "lone CRs inside", "version 1\ra\nb\rb\n\rc\nd\r\re\nf\r\rg\n",
            "version 1\ra\r\nb\rb\r\n\rc\r\nd\r\re\nf\r\rg\r\n" },
        { "a CR before a CR LF", "version 1\r\r\na\r\r\nb\nc\nd\r\r\n",
            "version 1\r\r\na\r\r\nb\r\nc\nd\r\r\n" },
    };
    // The rest of a character file, so that each loads.
    const std::vector<std::string> all = CharacterLines(kZero);
    // These rows are all zero while the save is given other levels, so a row carried over from the
    // old file would show.
    const std::string rest = Lines({ all.begin() + 5, all.end() });
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const auto& c : cases) {
        WriteBytes(file, c.file + rest);
        ASSERT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "saved") << c.name;
        EXPECT_EQ(ReadBytes(file), c.savedHead + SavedBody(kKyleLevels)) << c.name;
    }
}

TEST(Save, EveryByteButLfSurvivesInTheHeadLines)
{
    std::array<std::string, 5> head { "version 1 ", "1", "2", "3", "4" };
    for (int b = 0; b < 256; ++b) {
        if (b != '\n')
            head[static_cast<std::size_t>(b % 5)] += static_cast<char>(b);
    }
    for (auto& line : head)
        line += '.'; // so that no line ends in a CR, which would belong to its line end
    TempFolder folder;
    const auto file = folder / "a.mpc";
    auto lines = CharacterLines(kKyleLevels);
    std::copy(head.begin(), head.end(), lines.begin());
    WriteBytes(file, Lines(lines, "\r\n"));
    ASSERT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "saved");
    EXPECT_EQ(ReadBytes(file),
        head[0] + "\r\n" + head[1] + "\r\n" + head[2] + "\r\n" + head[3] + "\n" + head[4] + "\r\n"
            + SavedBody(kKyleLevels));
    // Reading each line back alone shows that no byte, NUL and CR included, is taken for a line
    // end.
    for (std::size_t k = 0; k < head.size(); ++k)
        EXPECT_EQ(GetLines::GetLinesText(file, std::to_string(k)), head[k] + "\r\n")
            << "line " << k;
}

TEST(Save, FixturesKeepTheirHeadAndHoldTheLevels)
{
    TempFolder folder;
    const Levels levels { 8, 4, 3, 2, 1, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4 };
    for (const char* name : { "kyle-lf.mpc", "kyle-crlf.mpc" }) {
        const auto file = folder / name;
        WriteBytes(file, Fixture(name));
        ASSERT_EQ(Describe(Save(file, levels, kWeirdchar)), "saved") << name;
        EXPECT_EQ(GetLines::GetLinesText(file, "0-4"),
            "version 1\r\nmodel: ky.3do\r\nsoundclass: ky.snd\r\nsidemat: sabergreen0.mat\r\n"
            "tipmat: sabergreen1.mat\r\n")
            << name;
        EXPECT_EQ(LevelsOf(LoadLevels(file)), levels) << name;
        EXPECT_EQ(GetLines::GetLinesText(file, "7"), "bin: 20 value: 8.000000\r\n") << name;
    }
}

// A file cut short, as by a writer that has emptied it and not yet written
// all of it again, is not written over: a save takes only what a load would.
TEST(SaveFailure, FileCutShortIsNotWritten)
{
    const std::string kyle = Lines(CharacterLines(kKyleLevels));
    // Rows count from 1, so row 1 is bin 20. The first three texts pass the version check and end
    // before that row. The last is cut ten bytes into its row, after "bin: 28 va", and bin 28 is
    // row 9 (28 - 20 + 1); the eight rows before it are whole.
    const struct {
        std::string bytes;
        const char* outcome;
    } cases[] = {
        { "version 1", "refused: row 1 holds no level" },
        { "version 1\r\nmod", "refused: row 1 holds no level" },
        { "version 1\nmodel: ky.3do\nsoundclass: ky.snd\n", "refused: row 1 holds no level" },
        { kyle.substr(0, kyle.find("bin: 28") + 10), "refused: row 9 holds no level" },
    };
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const auto& c : cases) {
        WriteBytes(file, c.bytes);
        EXPECT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), c.outcome) << c.bytes;
        EXPECT_EQ(ReadBytes(file), c.bytes);
    }
}

TEST(SaveFailure, RemovedFolder)
{
    TempFolder folder;
    fs::create_directory(folder / "player");
    const auto file = folder / "player" / "a.mpc";
    WriteBytes(file, Fixture("kyle-lf.mpc"));
    // Shows that the file was good, so that the refusal below can only come from the removal.
    ASSERT_TRUE(LevelsOf(LoadLevels(file)));
    fs::remove_all(folder / "player");
    EXPECT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "refused 76 Path not found");
    // SaveString is called directly, without the read that refused above, so the write itself has
    // to report the missing folder, by throwing.
    try {
        SaveString(file, "version 1");
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), Err::PathNotFound);
    }
    EXPECT_FALSE(fs::exists(folder / "player"));
}

TEST(SaveFailure, ReadOnlyFileIsNeverReplaced)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    const std::string bytes = Fixture("kyle-crlf.mpc");
    // Mode 0, which only root may still read, is in save_posix_test.cpp.
    // Windows knows only the read-only attribute, which makes a file 0444.
    static const fs::perms modes[] = {
        fs::perms(0444),
#ifndef _WIN32
        fs::perms(0400),
#endif
    };
    for (const fs::perms mode : modes) {
        WriteBytes(file, bytes);
        fs::permissions(file, mode);
        // The file can still be read and is accepted, so this is a failed write and not a refusal.
        EXPECT_EQ(Describe(Save(file, kZero, kWeirdchar)), "failed 70 Permission denied")
            << std::oct << static_cast<int>(mode);
        EXPECT_THROW(SaveString(file, "version 1"), RuntimeError);
        // An unchanged mode and the old bytes together show that no new file was put in its place.
        EXPECT_EQ(Mode(file), mode) << std::oct << static_cast<int>(mode);
        // The next round's WriteBytes needs the write permission back.
        fs::permissions(file, fs::perms(0600));
        EXPECT_EQ(ReadBytes(file), bytes) << std::oct << static_cast<int>(mode);
    }
    // A failed save must not leave a second file beside the first.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

TEST(SaveFailure, FileDeletedAfterLoadingIsNotRecreated)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    WriteBytes(file, Fixture("kyle-lf.mpc"));
    ASSERT_TRUE(LevelsOf(LoadLevels(file)));
    fs::remove(file);
    // Error 53 means that the folder is there and the file is not; a missing folder gives 76.
    EXPECT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "refused 53 File not found");
    EXPECT_FALSE(fs::exists(file));

    // With the file back, the same path saves again: the refusal leaves nothing behind that blocks
    // it.
    WriteBytes(file, Fixture("kyle-lf.mpc"));
    EXPECT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "saved");
    EXPECT_EQ(LevelsOf(LoadLevels(file)), kKyleLevels);
}

TEST(SaveFailure, FileNoLongerACharacterFile)
{
    static const char* const changed[] = { "version 2\nmodel: ky.3do\n", "", "\n\n\n", "versio" };
    TempFolder folder;
    const auto file = folder / "a.mpc";
    for (const char* bytes : changed) {
        WriteBytes(file, Fixture("kyle-lf.mpc"));
        ASSERT_TRUE(LevelsOf(LoadLevels(file)));
        WriteBytes(file, bytes);
        EXPECT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "refused: no character file")
            << '"' << bytes << '"';
        EXPECT_EQ(ReadBytes(file), bytes);
    }
    auto again = CharacterLines(kZero);
    // The check ignores capitals and allows text after the prefix, and the save keeps the line as
    // it was written.
    again[0] = "VERSION 1 again";
    WriteBytes(file, Lines(again));
    EXPECT_EQ(Describe(Save(file, kKyleLevels, kWeirdchar)), "saved");
    EXPECT_EQ(GetLines::GetLinesText(file, "0"), "VERSION 1 again\r\n");
}

// A head line too long to keep refuses the save and names the line; one
// beyond the lines a save looks at is no concern of it.
TEST(SaveFailure, HeadLineTooLongIsNamed)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    auto lines = CharacterLines(kKyleLevels);
    // One byte over the limit, 65537 in all, is the shortest line that must be refused.
    lines[4] = std::string(kMaxLineBytes + 1, 'x');
    WriteBytes(file, Lines(lines));
    const std::string before = ReadBytes(file);
    EXPECT_EQ(Describe(Save(file, kZero, kWeirdchar)), "refused: line 4 too long");
    EXPECT_EQ(ReadBytes(file), before);

    lines[4] = "tipmat: sabergreen1.mat";
    lines.push_back(std::string(kMaxLineBytes + 1, 'x'));
    WriteBytes(file, Lines(lines));
    EXPECT_EQ(Describe(Save(file, kZero, kWeirdchar)), "saved");
    EXPECT_EQ(ReadBytes(file), SavedFile(kKyleHead, kZero));
}

TEST(SaveFailure, LeavesNothingOpenAndTheNextSaveWorks)
{
    TempFolder folder;
    const auto file = folder / "a.mpc";
    WriteBytes(file, Fixture("kyle-lf.mpc"));
#ifndef _WIN32
    // Taken before the first failure, as the base for both later counts.
    const std::size_t open = OpenFileCount();
#endif
    const auto expectNothingOpen = [&] {
#ifdef _WIN32
        EXPECT_FALSE(HeldOpen(file));
#else
        EXPECT_EQ(OpenFileCount(), open);
#endif
    };
    // The attempts fail in two ways, at a read-only file and at a missing folder, and three times
    // each, so that a handle lost per attempt adds up.
    fs::permissions(file, fs::perms(0444));
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(Describe(Save(file, kZero, kWeirdchar)), "failed 70 Permission denied");
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_THROW(SaveString(folder / "gone" / "a.mpc", "version 1"), RuntimeError);
    }
    expectNothingOpen();
    fs::permissions(file, fs::perms(0644));
    // A handle or a state left over from the failures could make this save fail.
    EXPECT_EQ(Describe(Save(file, kZero, kWeirdchar)), "saved");
    EXPECT_EQ(LevelsOf(LoadLevels(file)), kZero);
    expectNothingOpen();
}

// A stop before the write leaves the file as it was, and says so by
// ReadCancelled rather than by an outcome; a stop not asked for saves as
// ever.
TEST(SaveFailure, AStopBeforeTheWriteLeavesTheFile)
{
    TempFolder folder;
    const fs::path file = WriteBytes(folder / "kyle.mpc", Fixture("kyle-crlf.mpc"));
    const std::string before = ReadBytes(file);
    ReadStop stop;
    // The request is made before either call, so the result does not depend on timing.
    stop.request();
    EXPECT_THROW(LoadLevels(file, &stop), ReadCancelled);
    EXPECT_THROW(Save(file, kZero, kWeirdchar, &stop), ReadCancelled);
    EXPECT_EQ(ReadBytes(file), before);

    const ReadStop notAsked;
    // A stop object that is passed but never asked must act like a null one; std::get throws, and
    // so fails the test, if the load was rejected.
    EXPECT_EQ(std::get<Loaded>(LoadLevels(file, &notAsked)).levels, kKyleLevels);
    EXPECT_TRUE(std::holds_alternative<Saved>(Save(file, kZero, kWeirdchar, &notAsked)));
    EXPECT_EQ(ReadBytes(file), SavedFile(kKyleHead, kZero));
}

} // namespace
