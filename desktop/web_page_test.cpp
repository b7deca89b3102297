// The web page launcher: with a stand-in xdg-open on PATH that records how it
// was called or fails, with the real xdg-open on a machine that has nothing
// to open a web address with, and with no opener at all.
#include "desktop/web_page.h"

#include <fstream>

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include "runtime/test_support.h"

namespace fs = std::filesystem;

namespace {

// An xdg-open that appends its argument count and its arguments to record,
// one a line, then runs tail (a line of shell).
void MakeOpener(const fs::path& folder, const fs::path& record, const std::string& tail = "")
{
    const fs::path script = folder / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << record.string()
                          << "'\n"
                          << tail << "\n";
    fs::permissions(script, fs::perms::owner_all);
}

std::vector<std::string> ReadLines(const fs::path& record)
{
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Collects the reports of the launches made through it.
struct Reports {
    QObject context;
    std::vector<int> numbers;

    void open(const std::string& address)
    {
        Desktop::OpenWebPage(
            address, &context, [this](const RuntimeError& e) { numbers.push_back(e.number()); });
    }
};

} // namespace

TEST(OpenWebPage, PassesTheAddressAsOneArgument)
{
    TempFolder bin;
    const fs::path record = bin.path() / "calls.txt";
    MakeOpener(bin.path(), record);
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");

    const std::string address = "https://example.com/a b?x=1&y=$HOME;echo 'hi' \"q\"";
    Reports reports;
    reports.open(address);
    reports.open(Desktop::WebPageAddress());

    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadLines(record).size() >= 4; }, kLongestWaitMs));
    const auto lines = ReadLines(record);
    // The two runs may finish in either order.
    const std::vector<std::string> first { "1", address },
        second { "1", Desktop::WebPageAddress() };
    const std::vector<std::string> a(lines.begin(), lines.begin() + 2),
        b(lines.begin() + 2, lines.end());
    EXPECT_TRUE((a == first && b == second) || (a == second && b == first))
        << lines[1] << " / " << lines[3];
    // Both openers end well: nothing to report.
    QTest::qWait(200);
    EXPECT_TRUE(reports.numbers.empty());
}

TEST(OpenWebPage, WithoutAnOpenerReportsFileNotFound)
{
    TempFolder empty;
    ScopedEnv path("PATH", empty.path());
    Reports reports;
    reports.open(Desktop::WebPageAddress());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.numbers.empty(); }, kLongestWaitMs));
    EXPECT_EQ(reports.numbers, std::vector<int> { Err::FileNotFound });
    EXPECT_EQ(RuntimeError(Err::FileNotFound).description(), "File not found");
}

TEST(OpenWebPage, AnOpenerThatIsNotAProgramIsNotStarted)
{
    TempFolder bin;
    std::ofstream(bin.path() / "xdg-open") << "not executable";
    fs::permissions(bin.path() / "xdg-open", fs::perms::owner_read | fs::perms::owner_write);
    ScopedEnv path("PATH", bin.path());
    Reports reports;
    reports.open("https://example.com/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.numbers.empty(); }, kLongestWaitMs));
    EXPECT_EQ(reports.numbers, std::vector<int> { Err::FileNotFound });
}

// The opener starts but finds no browser: the failure comes when it ends.
TEST(OpenWebPage, AnOpenerThatFailsIsReportedWhenItEnds)
{
    TempFolder bin;
    MakeOpener(bin.path(), bin.path() / "calls.txt", "sleep 0.2; exit 3");
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
    Reports reports;
    reports.open("https://example.com/");
    EXPECT_TRUE(reports.numbers.empty()) << "the caller was kept waiting";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.numbers.empty(); }, kLongestWaitMs));
    EXPECT_EQ(reports.numbers, std::vector<int> { Err::FileNotFound });
}

TEST(OpenWebPage, TheRealOpenerWithNothingToOpenWithIsReported)
{
    if (!fs::exists("/usr/bin/xdg-open"))
        GTEST_SKIP() << "xdg-open is not installed";
    const IsolatedHome home;
    ScopedEnv path("PATH", "/usr/bin:/bin");
    ScopedEnv browser("BROWSER", nullptr);
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
    ScopedEnv session("DESKTOP_SESSION", nullptr);
    ScopedEnv display("DISPLAY", nullptr);
    Reports reports;
    reports.open("https://example.com/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.numbers.empty(); }, kLongestWaitMs));
    EXPECT_EQ(reports.numbers, std::vector<int> { Err::FileNotFound });
}

TEST(OpenWebPage, NothingIsReportedOnceTheContextHasGone)
{
    TempFolder bin;
    const fs::path record = bin.path() / "calls.txt";
    MakeOpener(bin.path(), record, "sleep 0.2; exit 3");
    ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
    int reports = 0;
    {
        QObject context;
        Desktop::OpenWebPage(
            "https://example.com/", &context, [&](const RuntimeError&) { ++reports; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ReadLines(record).empty(); }, kLongestWaitMs));
    QTest::qWait(500);
    EXPECT_EQ(reports, 0);
}
