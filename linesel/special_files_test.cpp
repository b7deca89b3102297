// GetLines over what is not a regular file (FIFOs, sockets, devices, also
// through links) and over a file far bigger than the memory it may take.
// Linux only: the things are made with POSIX calls.
#include "linesel/get_lines.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "runtime/regular_file.h"
#include "runtime/test_special_files.h"
#include "runtime/test_support.h"
#include "runtime/test_unprivileged.h"

using namespace GetLines;
namespace fs = std::filesystem;

namespace {

// Whether f raises the error 75 that tells "not a regular file" apart.
template <typename F> bool RaisesNotRegular(F&& f)
{
    try {
        f();
    } catch (const NotRegularFileError& e) {
        return e.number() == Err::PathFileAccess;
    } catch (...) {
    }
    return false;
}

class SpecialFilesTest : public ::testing::Test {
protected:
    TempFolder m_folder;
    // A FIFO or device that is read blocks or never ends: fail instead.
    Deadline m_deadline { 60 };
};

} // namespace

TEST_F(SpecialFilesTest, AnythingButARegularFileIs75BeforeTheList)
{
    const auto folder = m_folder / "folder";
    fs::create_directory(folder);
    MakeFifo(m_folder / "fifo");
    const BoundSocket socket(m_folder / "socket");
    for (const char* target : { "fifo", "socket", "folder" })
        fs::create_symlink(m_folder / target, m_folder / (std::string("link-to-") + target));
    fs::create_symlink("/dev/zero", m_folder / "link-to-zero");
    fs::create_symlink("/dev/null", m_folder / "link-to-null");

    std::vector<fs::path> paths = { "/dev/zero", "/dev/null" };
    for (const char* name : { "fifo", "socket", "folder", "link-to-fifo", "link-to-socket",
             "link-to-folder", "link-to-zero", "link-to-null" })
        paths.push_back(m_folder / name);
    // A block device too, where the machine shows one.
    std::error_code ec;
    for (fs::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_block_file(kind)) {
            paths.push_back(it->path());
            break;
        }
    }

    for (const auto& path : paths) {
        // The file fails first, whatever is wrong with the list after its
        // range ends: a bad single entry, no number, a number beyond the file.
        for (const char* list : { "0", "abc", "5-3", "40000", "0-7,21" }) {
            EXPECT_TRUE(RaisesNotRegular([&] { GetLinesText(path, list); }))
                << path << " ‹" << list << "›";
        }
        EXPECT_TRUE(RaisesNotRegular([&] { PickLines(path, "0"); })) << path;
        // A malformed range end is found before the file is opened.
        EXPECT_EQ(ErrorOf([&] { GetLinesText(path, "a-3"); }), Err::TypeMismatch) << path;
    }
}

TEST_F(SpecialFilesTest, FifoWithAWriterKeepsWhatWasWritten)
{
    const std::string text = "version 1\r\n";
    const FifoWithWriter fifo(m_folder / "fifo", text);
    EXPECT_TRUE(RaisesNotRegular([&] { GetLinesText(m_folder / "fifo", "0"); }));
    EXPECT_EQ(fifo.left(), text) << "nothing read from the FIFO";
}

TEST_F(SpecialFilesTest, UnreadableFifoIsStillNotARegularFile)
{
    // Root opens a FIFO whatever its mode: the check runs as another user.
    fs::permissions(m_folder.path(), fs::perms::others_exec, fs::perm_options::add);
    const auto fifo = m_folder / "fifo";
    MakeFifo(fifo);
    fs::permissions(fifo, fs::perms::none);
    RunUnprivileged([&] { EXPECT_TRUE(RaisesNotRegular([&] { GetLinesText(fifo, "0"); })); });
}

TEST_F(SpecialFilesTest, SparseFileFarBiggerThanTheMemoryAllowedReadsItsLines)
{
    // 512 MiB, its head a character file's first lines and the rest one
    // line of zero bytes, in a child that may take 64 MiB more than it has.
    const auto file = WriteBytes(m_folder / "big.mpc", "version 1\r\nmodel: ky.3do\n");
    fs::resize_file(file, std::uintmax_t { 512 } << 20);
    EXPECT_EXIT(
        {
            LimitAddressSpace(std::size_t { 64 } << 20);
            const bool read = GetLinesText(file, "1,0") == "model: ky.3do\r\nversion 1\r\n"
                && GetLinesText(file, "3").empty();
            std::_Exit(read ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
