// The arguments the program hands to Qt: its own, with the platform options
// this program chooses where the user chose no platform (neither -platform
// nor QT_QPA_PLATFORM). On Windows that is Qt's dark mode whenever Windows'
// apps are set to dark (windows:darkmode=2, which Qt 6.4 leaves off), with
// the palette and the title bar dark alike; elsewhere Qt's own choice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The platform, with its options, chosen where the user chose none; empty
// where Qt's own choice stands.
extern const std::string_view kDefaultPlatform;

// A copy of argc and argv with "-platform platform" added unless the user
// names a platform, kept for as long as the QApplication made with it.
class QtArguments {
public:
    QtArguments(int argc, char** argv, std::string_view platform = kDefaultPlatform);
    QtArguments(const QtArguments&) = delete;
    QtArguments& operator=(const QtArguments&) = delete;

    int& argc() { return m_argc; }
    char** argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_pointers;
    int m_argc = 0;
};
