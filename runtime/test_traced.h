// For a test that runs itself again under strace, to see or stop the system
// calls of what it runs: whether strace may trace here, and this test
// program with the filter that runs the current test alone. POSIX and
// GoogleTest only.
#pragma once

#ifndef _WIN32
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "runtime/test_special_files.h"
#include "runtime/test_support.h"

// Whether strace is there and may trace a program here; scratch is a folder
// for its log.
inline bool CanTrace(const std::filesystem::path& scratch)
{
    return RunProgram({ "strace", "-qq", "-o", (scratch / "probe").string(), "true" }) == 0;
}

// This test program and the filter that runs the current test alone; a
// sanitizer build's leak check cannot run under a tracer, so it is off
// meanwhile.
struct ThisTest {
    ThisTest()
        : program(std::filesystem::read_symlink("/proc/self/exe").string())
        , filter(std::string("--gtest_filter=")
              + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "."
              + ::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
    }

    std::string program;
    std::string filter;
    const char* asan = std::getenv("ASAN_OPTIONS");
    ScopedEnv noLeakCheck { "ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0" };
};
#endif
