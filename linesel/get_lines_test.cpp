/*
 * Checks the line-list functions and the file functions built on them with tables of cases, where
 * a row holds a list and the value or error number it must give. ErrorOf runs the call, and the
 * value is compared only where success is expected. Many rows break two rules at once, such as a
 * missing file with a malformed list, so the number that comes back proves which check runs first.
 * The file tests write their own files into the fixture's folder, and those that compare texts
 * hand them to ExpectText.
 */
#include "linesel/get_lines.h"

#include <numeric>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "linesel/test_files.h"
#include "runtime/error.h"
#include "runtime/test_support.h"
#include "runtime/test_unprivileged.h"

using namespace GetLines;

namespace {

// Both ends are included, so Ascending(0, 32766) holds 32767 numbers, the most a list may denote.
std::vector<std::int16_t> Ascending(int first, int last)
{
    std::vector<std::int16_t> numbers(static_cast<std::size_t>(last - first + 1));
    std::iota(numbers.begin(), numbers.end(), static_cast<std::int16_t>(first));
    return numbers;
}

// count copies of entry joined by commas.
std::string Repeated(std::string_view entry, int count)
{
    std::string list;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            list += ',';
        list += entry;
    }
    return list;
}

} // namespace

// A "-" always splits an entry at its first occurrence. So "-2" is a range with an empty lower end
// and gives 13, while "2--1" runs from 2 down to -1, denotes nothing and gives 9 only when the
// numbers are asked for.
TEST(LineList, SizeAndNumbers)
{
    // sizeError / numbersError 0: the call returns size / numbers.
    const struct {
        std::string list;
        // Compared only when sizeError is 0. A row such as "abc" relies on that: its size 1 is
        // checked although reading its numbers fails.
        std::int16_t size;
        std::vector<std::int16_t> numbers;
        int sizeError = 0;
        int numbersError = 0;
    } cases[] = {
        { "7", 1, { 7 } },
        { "1,3-5", 4, { 1, 3, 4, 5 } },
        { "5-7,2", 4, { 5, 6, 7, 2 } },
        { "3,3", 2, { 3, 3 } },
        { "4-4", 1, { 4 } },
        { " 4 ", 1, { 4 } },
        { "1, 2", 2, { 1, 2 } },
        { " 3 - 5 ", 3, { 3, 4, 5 } },
        { "+3-+4", 2, { 3, 4 } },
        { "1,5-3", 1, { 1 } },
        { "32767", 1, { 32767 } },
        { "0-32766", 32767, Ascending(0, 32766) },
        { "32760-32766,0", 8, { 32760, 32761, 32762, 32763, 32764, 32765, 32766, 0 } },
        { "0-16383,1-16383", 32767,
            [] {
                // 16384 numbers and then 16383 more make 32767, which just fits. The row
                // "0-16383,0-16383" further down has one more and overflows, though neither of its
                // ranges is too long by itself.
                auto n = Ascending(0, 16383);
                auto m = Ascending(1, 16383);
                n.insert(n.end(), m.begin(), m.end());
                return n;
            }() },
        { "5-3", 0, {}, 0, Err::SubscriptOutOfRange },
        { "2--1", 0, {}, 0, Err::SubscriptOutOfRange },
        { "5-3,1-0", 0, {}, 0, Err::SubscriptOutOfRange },
        { "", 1, {}, 0, Err::TypeMismatch },
        { "abc", 1, {}, 0, Err::TypeMismatch },
        { "1,,2", 3, {}, 0, Err::TypeMismatch },
        { "1,", 2, {}, 0, Err::TypeMismatch },
        { "40000", 1, {}, 0, Err::Overflow },
        { "-2", 0, {}, Err::TypeMismatch, Err::TypeMismatch },
        { "4-", 0, {}, Err::TypeMismatch, Err::TypeMismatch },
        { "a-3", 0, {}, Err::TypeMismatch, Err::TypeMismatch },
        { "0-32767", 0, {}, Err::Overflow, Err::Overflow },
        { "32767-32767", 0, {}, Err::Overflow, Err::Overflow },
        { "0-40000", 0, {}, Err::Overflow, Err::Overflow },
        { "0-20000,0-20000", 0, {}, Err::Overflow, Err::Overflow },
        { "0-16383,0-16383", 0, {}, Err::Overflow, Err::Overflow },
        // Order: range ends over the whole list first, lower before upper,
        // single entries last.
        { "40000,4-", 0, {}, Err::TypeMismatch, Err::TypeMismatch },
        { "abc,1-99999", 0, {}, Err::Overflow, Err::Overflow },
        { "abc,40000", 2, {}, 0, Err::TypeMismatch },
        { "4-,1-99999", 0, {}, Err::TypeMismatch, Err::TypeMismatch },
        { "1-99999,4-", 0, {}, Err::Overflow, Err::Overflow },
        { "x-99999", 0, {}, Err::TypeMismatch, Err::TypeMismatch },
        { "99999-x", 0, {}, Err::Overflow, Err::Overflow },
        { "abc,0-32767", 0, {}, Err::Overflow, Err::Overflow },
    };
    for (const auto& c : cases) {
        // No list has the size -1, so a call that returned without a proper count would not match
        // any row.
        std::int16_t size = -1;
        EXPECT_EQ(ErrorOf([&] { size = LineListSize(c.list); }), c.sizeError)
            << "LineListSize ‹" << c.list << "›";
        if (c.sizeError == 0) {
            EXPECT_EQ(size, c.size) << "‹" << c.list << "›";
        }

        std::vector<std::int16_t> numbers;
        EXPECT_EQ(ErrorOf([&] { numbers = LineListNumbers(c.list); }), c.numbersError)
            << "LineListNumbers ‹" << c.list << "›";
        if (c.numbersError == 0) {
            EXPECT_EQ(numbers, c.numbers) << "‹" << c.list << "›";
            // Ties the two functions together: the vector must have as many numbers as
            // LineListSize promised for the same list.
            EXPECT_EQ(numbers.size(), static_cast<std::size_t>(c.size)) << "‹" << c.list << "›";
        }
    }
}

// GoogleTest builds a new fixture for each test, so tests can use the same file name, such as
// empty.mpc, without sharing the fixture object.
class GetLinesTest : public ::testing::Test {
protected:
    TempFolder m_folder;
};

// One list for GetLinesText, with the text it must give. When error is not 0 the text is ignored,
// and the rows leave it empty.
struct TextCase {
    std::string list;
    std::string text;
    int error = 0;
};

static void ExpectText(const std::filesystem::path& file, const std::vector<TextCase>& cases)
{
    for (const auto& c : cases) {
        // Many cases expect empty text, so the variable starts with something else. An empty
        // result then proves that the call returned it.
        std::string text = "(untouched)";
        EXPECT_EQ(ErrorOf([&] { text = GetLinesText(file, c.list); }), c.error)
            << file.filename() << " ‹" << c.list << "›";
        if (c.error == 0) {
            EXPECT_EQ(text, c.text) << file.filename() << " ‹" << c.list << "›";
        }
    }
}

TEST_F(GetLinesTest, FourLinesReadAlikeWhateverTheirEnds)
{
    const std::vector<TextCase> cases = {
        { "0", "version 1\r\n" },
        { "1", "a\r\n" },
        { "2", "" },
        { "4", "" },
        { "5", "", Err::SubscriptOutOfRange },
        { "0,1", "version 1\r\na\r\n" },
        { "3,0", "b\r\nversion 1\r\n" },
        { "1,1", "a\r\na\r\n" },
        { "2,3", "b\r\n" },
        { "1-3", "a\r\n\r\nb\r\n" },
        { "2,4", "" },
        { "abc", "", Err::TypeMismatch },
        { "5-3", "", Err::SubscriptOutOfRange },
        { "9,abc", "", Err::TypeMismatch },
        { "1,9", "", Err::SubscriptOutOfRange },
        { "0-4", "version 1\r\na\r\n\r\nb\r\n\r\n" },
    };
    const struct {
        const char* name;
        const char* bytes;
    } files[] = {
        { "crlf.mpc", "version 1\r\na\r\n\r\nb\r\n" },
        { "lf.mpc", "version 1\na\n\nb\n" },
        { "open-end.mpc", "version 1\r\na\r\n\r\nb" },
        { "mixed.mpc", "version 1\na\r\n\nb" },
    };
    for (const auto& f : files)
        ExpectText(WriteBytes(m_folder / f.name, f.bytes), cases);
}

// At most one CR goes with a LF, so "\r\r\n" is a line holding one CR. A CR at the very end of the
// file has no LF after it and is text too, which is why "c\r" comes back as "c\r\r\n".
TEST_F(GetLinesTest, SmallFiles)
{
    std::string allBytes; // every byte but LF, in one line
    for (int b = 0; b < 256; ++b) {
        // LF is left out because it would end the line. The CR stays in, since byte 14 follows it
        // and not a LF.
        if (b != '\n')
            allBytes += static_cast<char>(b);
    }
    const struct {
        const char* name;
        // A std::string keeps its length, which the rows with NUL bytes need; a plain character
        // pointer would end at the first NUL.
        std::string bytes;
        std::vector<TextCase> cases;
    } files[] = {
        { "one-line", "x",
            { { "0", "x\r\n" }, { "1", "" }, { "2", "", Err::SubscriptOutOfRange } } },
        { "crlf-only", "\r\n",
            { { "0", "" }, { "1", "" }, { "0,1", "" }, { "2", "", Err::SubscriptOutOfRange } } },
        { "lf-lf", "\n\n", { { "0-2", "" }, { "3", "", Err::SubscriptOutOfRange } } },
        { "lone-cr", "a\rb\r\nc\r", { { "0", "a\rb\r\n" }, { "1", "c\r\r\n" }, { "2", "" } } },
        { "cr-crlf", "\r\r\n", { { "0", "\r\r\n" }, { "1", "" } } },
        { "all-bytes", allBytes + "\r\n" + allBytes,
            { { "0", allBytes + "\r\n" }, { "1,0", allBytes + "\r\n" + allBytes + "\r\n" } } },
        // Not "nul", which names the null device on Windows.
        { "nul-bytes", std::string("a\0b\n\0", 5),
            { { "0", std::string("a\0b\r\n", 5) }, { "1", std::string("\0\r\n", 3) } } },
    };
    for (const auto& f : files)
        ExpectText(WriteBytes(m_folder / f.name, f.bytes), f.cases);
}

TEST_F(GetLinesTest, EmptyAndMissingFilesFailForEveryListThatPassesTheCheck)
{
    const auto empty = WriteBytes(m_folder / "empty.mpc", "");
    const auto missing = m_folder.path() / "missing.mpc";
    // These lists get through LineListSize, even "abc" and "40000", whose single entries it does
    // not read, and "5-3", which counts 0. What is wrong with them would show only after the file
    // is read, so the file's failure wins.
    for (const char* list : { "0", "5", "", "abc", "1,,2", "40000", "5-3", "0-32766", "2--1" }) {
        EXPECT_EQ(ErrorOf([&] { GetLinesText(empty, list); }), Err::InputPastEnd)
            << "‹" << list << "›";
        EXPECT_EQ(ErrorOf([&] { GetLinesText(missing, list); }), Err::FileNotFound)
            << "‹" << list << "›";
    }
    // A list that the check rejects fails before the file is opened: the
    // missing file would give 53.
    const struct {
        const char* list;
        int error;
    } rejected[] = {
        { "a-3", Err::TypeMismatch },
        { "4-", Err::TypeMismatch },
        { "abc,-2", Err::TypeMismatch },
        { "0-32767", Err::Overflow },
        { "0-20000,0-20000", Err::Overflow },
    };
    for (const auto& r : rejected) {
        EXPECT_EQ(ErrorOf([&] { GetLinesText(missing, r.list); }), r.error) << "‹" << r.list << "›";
        // The empty file would give 62, so the list's own number shows again that the list is
        // checked first.
        EXPECT_EQ(ErrorOf([&] { GetLinesText(empty, r.list); }), r.error) << "‹" << r.list << "›";
    }
}

// Unlike GetLinesText, PickLines does not size the list before it opens the file. "a-3" on a
// missing file therefore gives 53 here, where GetLinesText gives 13.
TEST_F(GetLinesTest, PickLinesReadsTheFileBeforeTheList)
{
    const auto good = WriteBytes(m_folder / "good.mpc", "version 1\r\na\r\n\r\nb\r\n");
    const auto empty = WriteBytes(m_folder / "empty.mpc", "");
    const auto missing = m_folder.path() / "missing.mpc";

    EXPECT_EQ(PickLines(good, "3,0"), (std::vector<std::string> { "b", "version 1", "" }));
    EXPECT_EQ(PickLines(good, "4,2-3"), (std::vector<std::string> { "", "", "b", "" }));

    const struct {
        const std::filesystem::path* file;
        const char* list;
        int error;
    } cases[] = {
        { &missing, "a-3", Err::FileNotFound },
        { &empty, "a-3", Err::InputPastEnd },
        { &good, "a-3", Err::TypeMismatch },
        { &empty, "abc", Err::InputPastEnd },
        { &good, "abc", Err::TypeMismatch },
        { &missing, "5-3", Err::FileNotFound },
        { &good, "5-3", Err::SubscriptOutOfRange },
        { &missing, "0-32767", Err::FileNotFound },
        { &good, "0-32767", Err::Overflow },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { PickLines(*c.file, c.list); }), c.error)
            << c.file->filename() << " ‹" << c.list << "›";
    }
}

// Only "a-3" gives the list's error, because its range end fails while the list is sized. "abc"
// and "5-3" pass that step, so the path's failure comes first.
TEST_F(GetLinesTest, FolderOrMissingFolderFailsBeforeTheListIsRead)
{
    const auto missingFolder = m_folder.path() / "gone" / "a.mpc";
    const struct {
        const std::filesystem::path* file;
        const char* list;
        int error;
    } cases[] = {
        { &m_folder.path(), "0", Err::PathFileAccess },
        { &m_folder.path(), "abc", Err::PathFileAccess },
        { &m_folder.path(), "a-3", Err::TypeMismatch },
        { &missingFolder, "0", Err::PathNotFound },
        { &missingFolder, "5-3", Err::PathNotFound },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { GetLinesText(*c.file, c.list); }), c.error)
            << *c.file << " ‹" << c.list << "›";
    }
}

// Root reads a file without permissions, so on Linux the reading is done as
// an ordinary user, who reads the file beside it.
TEST_F(GetLinesTest, UnreadableFileFails)
{
    namespace fs = std::filesystem;
    const auto locked = WriteBytes(m_folder / "locked.mpc", "version 1\r\n");
#ifdef _WIN32
    // Windows keeps no one from reading by permission bits; a file that
    // another program holds open without sharing it is unreadable, and says so.
    const HANDLE holder
        = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without the exclusive handle the file would be readable and the next check would prove
    // nothing, so the test stops here if opening fails.
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ErrorOf([&] { GetLinesText(locked, "0"); }), Err::FileAlreadyOpen);
    CloseHandle(holder);
#else
    // The control: reading this file must succeed, so that a failure on the locked one comes from
    // its permissions and not from a folder the user cannot enter.
    const auto open = WriteBytes(m_folder / "open.mpc", "version 1\r\n");
    fs::permissions(locked, fs::perms::none);
    fs::permissions(open, fs::perms(0644));
    // Another user needs the execute bit on the folder to reach a file in it by path. Adding the
    // bit leaves the folder's other permissions as they are.
    fs::permissions(m_folder.path(), fs::perms::others_exec, fs::perm_options::add);
    RunUnprivileged([&] {
        EXPECT_EQ(GetLinesText(open, "0"), "version 1\r\n");
        EXPECT_EQ(ErrorOf([&] { GetLinesText(locked, "0"); }), Err::PermissionDenied);
    });
#endif
}

TEST_F(GetLinesTest, ThirtyTwoThousandSevenHundredSixtySevenLinesAreTheMost)
{
    const auto most = WriteBytes(m_folder / "most.txt", NumberedLines(32767, "\r\n", "\r\n"));
    ExpectText(most,
        {
            { "0", "line 0\r\n" },
            { "32766", "line 32766\r\n" },
            { "32767", "" },
            { "32768", "", Err::Overflow },
            { "32766,32765", "line 32766\r\nline 32765\r\n" },
            // 32767 numbers: the join takes at most 32766.
            { "0-32766", "", Err::Overflow },
        });
    EXPECT_EQ(GetLinesText(most, "0-32765").size(), NumberedLines(32766, "\r\n", "\r\n").size());
    // PickLines has no join and so no limit of 32766: it returns all 32767 lines and the extra
    // empty entry.
    EXPECT_EQ(PickLines(most, "0-32766").size(), 32768u);

    ExpectText(WriteBytes(m_folder / "most-open-end.txt", NumberedLines(32767, "\n", "")),
        { { "32766", "line 32766\r\n" } });

    for (const auto& [name, bytes] : {
             std::pair { "too-many.txt", NumberedLines(32768, "\n", "\n") },
             std::pair { "too-many-open-end.txt", NumberedLines(32768, "\n", "") },
             std::pair { "too-many-empty-lines.txt", std::string(32768, '\n') },
         }) {
        const auto file = WriteBytes(m_folder / name, bytes);
        EXPECT_EQ(ErrorOf([&] { GetLinesText(file, "0"); }), Err::Overflow) << name;
    }
}

TEST_F(GetLinesTest, ListOf32767NumbersOverflowsTheJoin)
{
    const auto file = WriteBytes(m_folder / "one.mpc", "x\r\n");
    EXPECT_EQ(ErrorOf([&] { GetLinesText(file, Repeated("0", 32767)); }), Err::Overflow);
    std::string expected;
    for (int i = 0; i < 32766; ++i)
        expected += "x\r\n";
    EXPECT_EQ(GetLinesText(file, Repeated("0", 32766)), expected);
}
