// Placeholders until the registry, folder and launcher are built.
#include "desktop/game_folder.h"
#include "desktop/reg.h"
#include "desktop/web_page.h"

#include <cstdlib>

namespace Reg {
std::string GetRegValue(RootKey, std::string_view, std::string_view) { return {}; }
} // namespace Reg

namespace Desktop {
std::filesystem::path DialogFolder(std::string_view)
{
    const char* home = std::getenv("HOME");
    return home ? std::filesystem::path(home) : std::filesystem::current_path();
}
std::string WebPageAddress() { return STREVANE_WEB_PAGE; }
void OpenWebPage(const std::string&, const std::function<void(const RuntimeError&)>&) { }
} // namespace Desktop
