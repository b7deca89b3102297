// The web page launcher on Windows: ShellExecute starts the program that the
// registry names for the address's scheme. A stand-in opener records how it
// was called; schemes without a program, or with one that is missing or no
// program at all, are reported.
#include "desktop/web_page.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/test_url_handler.h"
#include "runtime/test_support.h"

namespace fs = std::filesystem;

namespace {

std::wstring Quoted(const fs::path& path)
{
    return L"\"" + path.wstring() + L"\"";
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
    TempFolder folder;
    const fs::path record = folder / "calls.txt";
    const ScopedUrlHandler handler(L"strevane-record",
        Quoted(fs::path(STREVANE_WEB_PAGE_RECORDER)) + L" " + Quoted(record) + L" \"%1\"");

    // Windows puts the address into the command in quotes, and expands %
    // names in it: an address with neither comes through as it is.
    const std::string address = "strevane-record://example.com/a b?x=1&y=$HOME;echo 'hi'";
    const std::string second = "strevane-record:second";
    int reports = 0;
    Desktop::OpenWebPage(address, nullptr, [&](const RuntimeError&) { ++reports; });
    Desktop::OpenWebPage(second, nullptr, [&](const RuntimeError&) { ++reports; });

    EXPECT_EQ(reports, 0);
    const auto lines = WaitForLines(record, 4);
    ASSERT_EQ(lines.size(), 4u);
    // The two runs may finish in either order.
    const std::vector<std::string> first { "1", address }, other { "1", second };
    const std::vector<std::string> a(lines.begin(), lines.begin() + 2),
        b(lines.begin() + 2, lines.end());
    EXPECT_TRUE((a == first && b == other) || (a == other && b == first))
        << lines[1] << " / " << lines[3];
}

TEST(OpenWebPage, WithoutAnOpenerReportsWhy)
{
    TempFolder folder;
    const fs::path text = WriteBytes(folder / "not-a-program.txt", "not a program");
    const ScopedUrlHandler missing(
        L"strevane-missing", Quoted(folder / "no-such-opener.exe") + L" \"%1\"");
    const ScopedUrlHandler notAProgram(L"strevane-text", Quoted(text) + L" \"%1\"");

    const struct {
        const char* address;
        int error;
    } cases[] = {
        { "strevane-none://example.com/", Err::FileNotFound }, // no program for the scheme
        { "strevane-missing://example.com/", Err::FileNotFound },
        { "strevane-text://example.com/", Err::InvalidCall },
    };
    for (const auto& c : cases) {
        std::vector<int> reports;
        Desktop::OpenWebPage(
            c.address, nullptr, [&](const RuntimeError& e) { reports.push_back(e.number()); });
        EXPECT_EQ(reports, std::vector<int> { c.error }) << c.address;
    }
}
