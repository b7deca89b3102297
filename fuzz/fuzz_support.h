// What the fuzz targets share: a property check that stops the run with a
// message, the line model a text file follows, and a scratch file on a
// memory file system.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "runtime/test_support.h"

// Stops the run when a property fails, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace Fuzz {

// The lines of a file's bytes: a LF ends a line, a CR right before it
// belongs to the line end, and a last line may go without one.
inline std::vector<std::string> SplitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const auto lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos)
            break;
        bytes.remove_prefix(lf + 1);
    }
    return lines;
}

// A folder of this process's own on a memory file system where there is
// one, made once for the run and removed at its end.
inline const std::filesystem::path& ScratchFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path base
            = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        auto path = base / ("strevane-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchFolder(), ec);
        });
        return path;
    }();
    return folder;
}

// Writes bytes to name in the scratch folder and returns its path.
inline std::filesystem::path WriteScratch(const std::string& name, std::string_view bytes)
{
    return WriteBytes(ScratchFolder() / name, bytes);
}

} // namespace Fuzz
