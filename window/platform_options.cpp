#include "window/platform_options.h"

#include <cstdlib>
#include <cstring>

namespace {

// Qt takes "-platform NAME", with one dash or two.
bool NamesPlatform(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    const char* fromEnvironment = std::getenv("QT_QPA_PLATFORM");
    return fromEnvironment && *fromEnvironment;
}

} // namespace

QtArguments::QtArguments(int argc, char** argv, std::string_view platform)
    : m_words(argv, argv + argc)
{
    if (!platform.empty() && !NamesPlatform(argc, argv)) {
        m_words.emplace_back("-platform");
        m_words.emplace_back(platform);
    }
    for (std::string& word : m_words)
        m_pointers.push_back(word.data());
    m_argc = static_cast<int>(m_words.size());
    // argv ends with a null pointer, as a program's own does.
    m_pointers.push_back(nullptr);
}
