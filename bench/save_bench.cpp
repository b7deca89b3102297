// The four ways a save writes a character file, each next to its floor
// (bench/floors.h), which writes the same bytes with the same guarantee: the
// whole file replaced through a rename; the same for a file with a user
// attribute and an ACL, which the new file keeps; a file with a second hard
// link rewritten in place; a file in a folder this user may not write to,
// rewritten in place. Each is measured a second time against the bare floor
// of its path, which keeps nothing but the bytes, so that the price of the
// guarantees shows. What is timed is the write, SaveString, of a save that
// moves one level (each save turns Force1 from 4 to 5 or back); the read
// before it is the load's and has its own benchmark. The folder is made at
// start in TMPDIR, which chooses the file system (tmpfs or a disk).
//
// Root may write in any folder, so as root the benchmark first becomes the
// user nobody (65534), as a save is made by an ordinary user.
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <benchmark/benchmark.h>

#include "bench/floors.h"
#include "bench/paired.h"
#include "charfile/save.h"
#include "charfile/test_files.h"
#include "runtime/test_special_files.h"
#include "runtime/test_support.h"

namespace {

namespace fs = std::filesystem;

// The bytes two saves of the game's character file write, a level apart.
CharFile::Levels Moved()
{
    CharFile::Levels levels = CharFileTest::kKyleLevels;
    levels[0] = 5;
    return levels;
}
const std::string kSaved[2] = {
    CharFileTest::SavedFile(CharFileTest::kKyleHead, CharFileTest::kKyleLevels),
    CharFileTest::SavedFile(CharFileTest::kKyleHead, Moved()),
};

// The text SaveString is given: the file's bytes less the CR LF it adds.
std::string_view Text(const std::string& saved)
{
    return std::string_view(saved).substr(0, saved.size() - 2);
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
    CharFile::SaveString(file, Text(kSaved[1]));
    const bool took = (Inode(file) != before) == replaced && ReadBytes(file) == kSaved[1];
    CharFile::SaveString(file, Text(kSaved[0]));
    return took && ReadBytes(file) == kSaved[0];
}

template <typename Floor>
void SaveAgainst(benchmark::State& state, const fs::path& file, bool replaced, Floor floor)
{
    if (!TakesPath(file, replaced)) {
        state.SkipWithError(replaced ? "the save did not replace the file"
                                     : "the save did not write the file in place");
        return;
    }
    // Each write, the floor's or ours, turns the file into the other text.
    int held = 0;
    Paired::Time(
        state,
        [&] {
            held = 1 - held;
            floor(file, kSaved[held]);
        },
        [&] {
            held = 1 - held;
            CharFile::SaveString(file, Text(kSaved[held]));
        });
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

    const fs::path renamed = WriteBytes(folder / "kyle.mpc", kSaved[0]);

    fs::create_directory(folder / "attributes");
    const fs::path attributed = WriteBytes(folder / "attributes/kyle.mpc", kSaved[0]);
    const bool hasAttributes
        = ::setxattr(attributed.c_str(), "user.strevane.origin", "bench", 5, 0) == 0
        && RunProgram({ "setfacl", "-m", "u:0:r", attributed.string() }) == 0;

    fs::create_directory(folder / "links");
    const fs::path linked = WriteBytes(folder / "links/kyle.mpc", kSaved[0]);
    fs::create_hard_link(linked, folder / "links/kyle-too.mpc");

    fs::create_directory(folder / "read-only");
    const fs::path closed = WriteBytes(folder / "read-only/kyle.mpc", kSaved[0]);
    fs::permissions(folder / "read-only", fs::perms::owner_read | fs::perms::owner_exec);

    using Floor = void (*)(const fs::path&, std::string_view);
    const auto add = [](const std::string& name, const fs::path& file, bool replaced, Floor keeping,
                         Floor bare) {
        for (const auto& [suffix, floor] : { std::pair { "", keeping }, { "/bare_floor", bare } }) {
            benchmark::RegisterBenchmark(
                (name + suffix).c_str(), SaveAgainst<Floor>, file, replaced, floor)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    };
    add("save/rename", renamed, true, &Floor::KeepingSave, &Floor::BareRenameSave);
    if (hasAttributes) {
        add("save/rename_user_attribute_and_acl", attributed, true, &Floor::KeepingSave,
            &Floor::BareRenameSave);
    } else {
        std::fputs(
            "save_bench: no user attribute or ACL here; that save is not measured\n", stderr);
    }
    add("save/two_hard_links_in_place", linked, false, &Floor::KeepingSave,
        &Floor::BareCopyBesideSave);
    add("save/read_only_folder_in_place", closed, false, &Floor::KeepingSave,
        &Floor::BareInPlaceSave);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::permissions(folder / "read-only", fs::perms::owner_all);
    return 0;
}
