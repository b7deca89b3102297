// Test helpers for desktop: the game's key, the test data folder, and a Wine prefix folder
// tree made in a temporary folder. The temporary folder and the environment
// variable set for one test are in runtime/test_support.h.
#pragma once

#include <filesystem>
#include <string>

#include "desktop/reg.h"

// The game's key, and its install path as the lookup finds it now.
inline constexpr const char* kKey = "Software\\LucasArts Entertainment Company\\JediKnight\\v1.0";

inline std::string InstallPath()
{
    return Reg::GetRegValue(Reg::RootKey::LocalMachine, kKey, "Install Path");
}

inline std::filesystem::path TestData(const std::string& name)
{
    return std::filesystem::path(STREVANE_TESTDATA) / name;
}

// A prefix as Wine lays it out: system.reg copied from the test data (when
// given), dosdevices/c: -> ../drive_c and z: -> /.
inline void MakePrefix(const std::filesystem::path& prefix, const std::string& registryCase = {})
{
    namespace fs = std::filesystem;
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_directory_symlink("/", prefix / "dosdevices" / "z:");
    if (!registryCase.empty())
        fs::copy_file(TestData(registryCase) / "system.reg", prefix / "system.reg");
}
