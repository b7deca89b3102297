// The web page launcher, with a stand-in xdg-open on PATH that records how
// it was called, and with no opener at all.
#include "desktop/web_page.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each run appends its argument count and its arguments, one a line.
void MakeOpener(const fs::path& folder, const fs::path& record)
{
    const fs::path script = folder / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << record.string()
                          << "'\n";
    fs::permissions(script, fs::perms::owner_all);
}

std::vector<std::string> WaitForLines(const fs::path& record, std::size_t count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
        lines.clear();
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (lines.size() >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
}

} // namespace

TEST(OpenWebPage, PassesTheAddressAsOneArgument)
{
    TempFolder bin;
    const fs::path record = bin.path() / "calls.txt";
    MakeOpener(bin.path(), record);
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");

    const std::string address = "https://example.com/a b?x=1&y=$HOME;echo 'hi' \"q\"";
    int reports = 0;
    Desktop::OpenWebPage(address, [&](const RuntimeError&) { ++reports; });
    Desktop::OpenWebPage(Desktop::WebPageAddress(), [&](const RuntimeError&) { ++reports; });

    EXPECT_EQ(reports, 0);
    const auto lines = WaitForLines(record, 4);
    ASSERT_EQ(lines.size(), 4u);
    // The two runs may finish in either order.
    const std::vector<std::string> first { "1", address },
        second { "1", Desktop::WebPageAddress() };
    const std::vector<std::string> a(lines.begin(), lines.begin() + 2),
        b(lines.begin() + 2, lines.end());
    EXPECT_TRUE((a == first && b == second) || (a == second && b == first))
        << lines[1] << " / " << lines[3];
}

TEST(OpenWebPage, WithoutAnOpenerReportsFileNotFound)
{
    TempFolder empty;
    ScopedEnv path("PATH", empty.path());
    std::vector<RuntimeError> reports;
    Desktop::OpenWebPage(
        Desktop::WebPageAddress(), [&](const RuntimeError& e) { reports.push_back(e); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].number(), Err::FileNotFound);
    EXPECT_EQ(reports[0].description(), "File not found");
}

TEST(OpenWebPage, AnOpenerThatIsNotAProgramIsNotStarted)
{
    TempFolder bin;
    std::ofstream(bin.path() / "xdg-open") << "not executable";
    fs::permissions(bin.path() / "xdg-open", fs::perms::owner_read | fs::perms::owner_write);
    ScopedEnv path("PATH", bin.path());
    std::vector<int> reports;
    Desktop::OpenWebPage(
        "https://example.com/", [&](const RuntimeError& e) { reports.push_back(e.number()); });
    EXPECT_EQ(reports, std::vector<int> { Err::FileNotFound });
}
