// Runs a test body as a user without privileges, for what root is never
// refused (reading a file of mode 0, writing in a folder of mode 0555).
// POSIX and GoogleTest only.
#pragma once

#ifndef _WIN32
#include <cstdio>
#include <exception>
#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
