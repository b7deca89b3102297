/*
 * Decides from the environment and the command line whether a window can be shown, and otherwise
 * writes one line of advice to standard error. That line holds a ready shell command made from the
 * program's own path, and mentions a package when a search of PATH finds no xvfb-run. The two
 * helpers run only on that failing path.
 */
#include "window/display.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include <QtGlobal>

namespace {

// The program as a command that starts this very file: after a build there
// is no strevane on PATH, only build/release/window/strevane.
std::string OwnCommand()
{
    std::error_code error;
    // Where the link cannot be read, the error code is set instead of an exception, and the plain
    // name serves.
    const std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error || path.empty())
        return "strevane";
    if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789/._+-")
        == std::string::npos)
        return path;
    // Quoted for the shell, a ' as '\''.
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + '\'';
}

bool OnPath(std::string_view program)
{
    const char* const found = std::getenv("PATH");
    const std::string path = found ? found : "";
    // Runs up to and including path.size(), so an empty last entry is tried too; an empty entry
    // leaves the bare name, looked up in the current folder.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::filesystem::path file
            = std::filesystem::path(path.substr(start, end - start)) / program;
        std::error_code error;
        // The file type is tested as well because X_OK also holds for a folder that may be
        // entered.
        if (std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool CanShowWindows(bool displayNamed)
{
    // A variable set to nothing counts like one not set.
    if (!displayNamed && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // -a: a display number of its own, free whatever else runs.
        const std::string command = "xvfb-run -a " + OwnCommand();
        const std::string line = "strevane: no display to show the window on (neither DISPLAY "
                                 "nor WAYLAND_DISPLAY is set; "
            + (OnPath("xvfb-run") ? "" : std::string("with the package xvfb installed, ")) + command
            + " runs it without one)\n";
        std::fputs(line.c_str(), stderr);
        return false;
    }
    return true;
}
