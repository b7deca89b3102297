// The platform the program chooses for Qt, and the user's choice over it.
#include "window/platform_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/test_support.h"

namespace {

// Reads the arguments back as Qt would, through argc() and argv() alone, so a count that disagrees
// with the pointers shows up. The null check doesn't stop the test; the words are still returned
// for comparison.
std::vector<std::string> Words(QtArguments& arguments)
{
    std::vector<std::string> words(arguments.argv(), arguments.argv() + arguments.argc());
    EXPECT_EQ(arguments.argv()[arguments.argc()], nullptr);
    return words;
}

TEST(QtArguments, ThePlatformIsAddedUnlessTheUserNamesOne)
{
    // NamesPlatform also reads QT_QPA_PLATFORM, and a non-empty value left in the tester's
    // environment would keep "-platform" out of the cases that expect it.
    const ScopedEnv noPlatform("QT_QPA_PLATFORM", nullptr);
    const std::string dark = "windows:darkmode=2";
    const struct {
        std::vector<std::string> given;
        std::vector<std::string> handed;
    } cases[] = {
        { { "strevane" }, { "strevane", "-platform", dark } },
        { { "strevane", "kyle.mpc" }, { "strevane", "kyle.mpc", "-platform", dark } },
        { { "strevane", "-style", "fusion" },
            { "strevane", "-style", "fusion", "-platform", dark } },
        { { "strevane", "-platform", "windows" }, { "strevane", "-platform", "windows" } },
        { { "strevane", "--platform", "offscreen", "kyle.mpc" },
            { "strevane", "--platform", "offscreen", "kyle.mpc" } },
        // A word that only begins like the option is something else.
        { { "strevane", "-platformtheme", "gtk3" },
            { "strevane", "-platformtheme", "gtk3", "-platform", dark } },
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        // The cases are const and argv needs writable char pointers, so they point into this copy,
        // which must not change size afterwards.
        std::vector<std::string> given = c.given;
        for (std::string& word : given)
            argv.push_back(word.data());
        QtArguments arguments(static_cast<int>(argv.size()), argv.data(), dark);
        EXPECT_EQ(Words(arguments), c.handed) << c.given.back();
    }
}

TEST(QtArguments, QtQpaPlatformIsTheUsersChoiceAndNoPlatformAddsNothing)
{
    std::string program = "strevane";
    char* argv[] = { program.data() };
    {
        // The command line names no platform here, so the variable alone keeps the one passed in
        // from being added.
        const ScopedEnv platform("QT_QPA_PLATFORM", "windows");
        QtArguments arguments(1, argv, "windows:darkmode=2");
        EXPECT_EQ(Words(arguments), std::vector<std::string> { "strevane" });
    }
    const ScopedEnv noPlatform("QT_QPA_PLATFORM", nullptr);
    // The empty platform is passed outright, since the default argument is not empty on Windows.
    QtArguments arguments(1, argv, "");
    EXPECT_EQ(Words(arguments), std::vector<std::string> { "strevane" });
}

TEST(QtArguments, WindowsFollowsItsDarkSetting)
{
#ifdef _WIN32
    EXPECT_EQ(kDefaultPlatform, "windows:darkmode=2");
#else
    // A default-constructed string_view has length 0 and so equals "".
    EXPECT_EQ(kDefaultPlatform, "");
#endif
}

} // namespace
