// The three ways a save writes a character file, each next to the floor of
// its own guarantee (bench/floors.h), which writes the same bytes: the whole
// file replaced through a rename; a file with a second hard link rewritten in
// place behind a flushed copy; a file in a folder this user may not write to,
// rewritten in place alone. The save timed is the whole of "Save": the file
// read for its head lines, the text composed and written. The folder is made
// at start in TMPDIR, which chooses the file system (tmpfs or a disk).
//
// Root may write in any folder, so as root the benchmark first becomes the
// user nobody (65534), as a save is made by an ordinary user.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

#include <benchmark/benchmark.h>

#include "bench/floors.h"
#include "bench/paired.h"
#include "charfile/save.h"
#include "charfile/test_files.h"
#include "runtime/test_support.h"

namespace {

namespace fs = std::filesystem;

// The bytes a save of the game's character file writes.
const std::string kSaved
    = CharFileTest::SavedFile(CharFileTest::kKyleHead, CharFileTest::kKyleLevels);

// The editor's save as "Save" makes it: the file read for its head lines,
// then written. The file holds kSaved, so the save writes kSaved again.
void Save(const fs::path& file)
{
    if (!std::holds_alternative<CharFile::Saved>(
            CharFile::Save(file, CharFileTest::kKyleLevels, CharFileTest::kWeirdchar)))
        std::abort();
}

ino_t Inode(const fs::path& file)
{
    struct stat st { };
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether a save of file takes the path a benchmark is named for: the file
// replaced by another, or rewritten where it is; and the saved bytes in it.
bool TakesPath(const fs::path& file, bool replaced)
{
    const ino_t before = Inode(file);
    Save(file);
    return (Inode(file) != before) == replaced && ReadBytes(file) == kSaved;
}

template <typename Floor>
void SaveAgainst(benchmark::State& state, const fs::path& file, bool replaced, Floor floor)
{
    if (!TakesPath(file, replaced)) {
        state.SkipWithError(replaced ? "the save did not replace the file"
                                     : "the save did not write the file in place");
        return;
    }
    Paired::Time(
        state, [&] { floor(file, kSaved); }, [&] { Save(file); });
}

bool BecomeNobody()
{
    constexpr uid_t kNobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (::geteuid() == 0 && !BecomeNobody()) {
        std::fputs("save_bench: cannot become the user nobody\n", stderr);
        return 1;
    }
    const TempFolder folder;

    const fs::path renamed = WriteBytes(folder / "kyle.mpc", kSaved);

    fs::create_directory(folder / "links");
    const fs::path linked = WriteBytes(folder / "links/kyle.mpc", kSaved);
    fs::create_hard_link(linked, folder / "links/kyle-too.mpc");

    fs::create_directory(folder / "read-only");
    const fs::path closed = WriteBytes(folder / "read-only/kyle.mpc", kSaved);
    fs::permissions(folder / "read-only", fs::perms::owner_read | fs::perms::owner_exec);

    benchmark::RegisterBenchmark(
        "save/rename", SaveAgainst<decltype(&Floor::RenameSave)>, renamed, true, &Floor::RenameSave)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("save/two_hard_links_in_place",
        SaveAgainst<decltype(&Floor::CopyBesideSave)>, linked, false, &Floor::CopyBesideSave)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("save/read_only_folder_in_place",
        SaveAgainst<decltype(&Floor::InPlaceSave)>, closed, false, &Floor::InPlaceSave)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::permissions(folder / "read-only", fs::perms::owner_all);
    return 0;
}
