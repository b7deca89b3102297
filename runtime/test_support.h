// Helpers for the tests of every module: a temporary folder that removes
// itself, files read and written byte for byte, the error number a call
// raises, an environment variable set for one test and put back after, and
// (POSIX) a test body run as an unprivileged user.
// Header only and without Qt, so that runtime_core-only tests can use it too;
// it is never linked into the program.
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
#else
#include <cstdio>
#include <exception>
#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "runtime/error.h"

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

    // Writes bytes to name in the folder, replacing what was there.
    std::filesystem::path write(const std::string& name, std::string_view bytes) const
    {
        const auto file = m_path / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + file.string());
        return file;
    }

private:
    std::filesystem::path m_path;
};

inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Replaces file with bytes; a failed write fails the test.
inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << file;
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
            Set(name, value);
        else
            Unset(name);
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
            Set(m_name.c_str(), m_old->c_str());
        else
            Unset(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void Set(const char* name, const char* value)
    {
#ifdef _WIN32
        _putenv_s(name, value);
#else
        setenv(name, value, 1);
#endif
    }
    static void Unset(const char* name)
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

#ifndef _WIN32
// The user and group that RunUnprivileged runs as when the tests run as root.
inline constexpr uid_t kUnprivilegedId = 65534;

// Runs body as a user without privileges, for what root is never refused
// (reading a file of mode 0, writing in a folder of mode 0555). As root,
// body runs in a forked child that drops to user and group kUnprivilegedId;
// its failures are printed there and come back as its exit status. Every
// file body touches must be reachable by that user: make the temporary
// folder traversable (others_exec). As any other user, body runs here.
inline void RunUnprivileged(const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1) << "fork failed";
    if (child == 0) {
        const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        int status = 3;
        if (::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedId) == 0
            && ::setuid(kUnprivilegedId) == 0) {
            status = 0;
            try {
                body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "unprivileged child threw: %s\n", e.what());
                status = 2;
            }
            for (int i = before; i < result->total_part_count(); ++i) {
                if (result->GetTestPartResult(i).failed())
                    status = status == 0 ? 1 : status;
            }
        }
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child was killed";
    switch (WEXITSTATUS(status)) {
    case 0:
        break;
    case 1:
        ADD_FAILURE() << "failed as user " << kUnprivilegedId << " (see above)";
        break;
    case 2:
        ADD_FAILURE() << "threw as user " << kUnprivilegedId << " (see above)";
        break;
    default:
        ADD_FAILURE() << "could not become user " << kUnprivilegedId;
    }
}
#endif
