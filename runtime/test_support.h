// Helpers for the tests, fuzz targets and benchmarks of every module: a
// temporary folder that removes itself, files read and written byte for
// byte, the error number a call raises, an environment variable set for one
// test and put back after, a home folder of a test's own, and how long a
// test waits for a state. Header only,
// without Qt or GoogleTest, so that any program can use it; it is never
// linked into the editor. (test_unprivileged.h runs a test body as another
// user.)
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <random>
#endif

#include "runtime/error.h"

// The longest a test waits for a state it needs (a box shown, a file
// written, a window active) before it fails with what it saw: enough for a
// machine ten times slower than a loaded one. A test never waits out a time
// to see a state.
constexpr int kLongestWaitMs = 60'000;

// A folder that removes itself with everything in it, read-only parts too.
class TempFolder {
public:
    TempFolder()
    {
#ifdef _WIN32
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            auto name = std::filesystem::temp_directory_path()
                / ("strevane-test-" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(name, ec))
                m_path = name;
        }
        if (m_path.empty())
            throw std::runtime_error("cannot make a temporary folder");
#else
        std::string name
            = (std::filesystem::temp_directory_path() / "strevane-test-XXXXXX").string();
        if (!mkdtemp(name.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = name;
#endif
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(
            m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const
    {
        return m_path;
    }
    std::filesystem::path operator/(const std::string& name) const
    {
        return m_path / name;
    }

private:
    std::filesystem::path m_path;
};

inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Makes file hold exactly bytes; a failed write throws. The file's path.
inline std::filesystem::path WriteBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

// Whether bytes are text whole: alone, or as a rewrite in place leaves it
// over a longer old file until it cuts the file, followed by one line of
// spaces ended by a LF (after a LF of its own where text ends in none).
inline bool IsWhole(std::string_view bytes, std::string_view text)
{
    if (!bytes.starts_with(text))
        return false;
    std::string_view rest = bytes.substr(text.size());
    if (rest.empty())
        return true;
    if (!text.empty() && !text.ends_with('\n')) {
        if (!rest.starts_with('\n'))
            return false;
        rest.remove_prefix(1);
        if (rest.empty())
            return true;
    }
    return rest.ends_with('\n') && rest.find_first_not_of(' ') == rest.size() - 1;
}

// How many entries folder holds.
inline std::size_t EntryCount(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The number of the RuntimeError that f raises, or 0 when it returns.
template <typename F> int ErrorOf(F&& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// Sets an environment variable for the lifetime of the object and puts the
// old value back, or removes the variable if there was none.
class ScopedEnv {
public:
    // value nullptr removes the variable for the test's time.
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            set(name, value);
        else
            unset(name);
    }
    ScopedEnv(const char* name, const std::string& value)
        : ScopedEnv(name, value.c_str())
    {
    }
    ScopedEnv(const char* name, const std::filesystem::path& value)
        : ScopedEnv(name, value.string())
    {
    }
    ~ScopedEnv()
    {
        if (m_old)
            set(m_name.c_str(), m_old->c_str());
        else
            unset(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void set(const char* name, const char* value)
    {
#ifdef _WIN32
        _putenv_s(name, value);
#else
        setenv(name, value, 1);
#endif
    }
    static void unset(const char* name)
    {
#ifdef _WIN32
        _putenv_s(name, ""); // an empty value removes it
#else
        unsetenv(name);
#endif
    }

    std::string m_name;
    std::optional<std::string> m_old;
};

// HOME and the XDG base folders pointed at a new empty folder, and
// WINEPREFIX forgotten, for the object's lifetime: whatever the code under
// test reads or writes there is the test's own, never the user's. Under Wine
// the Windows tests run in a prefix of the test run's own, and the
// environment is left alone: Wine's own helper processes find that prefix
// by WINEPREFIX.
class IsolatedHome {
public:
    IsolatedHome() = default;
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    const std::filesystem::path& path() const { return m_home.path(); }

private:
    TempFolder m_home;
#ifndef _WIN32
    ScopedEnv m_homeEnv { "HOME", m_home.path() };
    ScopedEnv m_config { "XDG_CONFIG_HOME", m_home / ".config" };
    ScopedEnv m_data { "XDG_DATA_HOME", m_home / ".local/share" };
    ScopedEnv m_cache { "XDG_CACHE_HOME", m_home / ".cache" };
    ScopedEnv m_state { "XDG_STATE_HOME", m_home / ".local/state" };
    ScopedEnv m_wine { "WINEPREFIX", nullptr };
    // No session bus: neither the user's nor one that D-Bus would start for
    // the display.
    ScopedEnv m_bus { "DBUS_SESSION_BUS_ADDRESS", "disabled:" };
    // Where none is set, Qt would make its own in the system's temporary
    // folder and leave it there; one that is set (a compositor's) stays.
    TempFolder m_runtimeFolder;
    ScopedEnv m_runtime { "XDG_RUNTIME_DIR", RuntimeFolder(m_runtimeFolder) };

    static std::filesystem::path RuntimeFolder(const TempFolder& scratch)
    {
        if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
            return set;
        std::filesystem::permissions(scratch.path(), std::filesystem::perms::owner_all);
        return scratch.path();
    }
#endif
};
