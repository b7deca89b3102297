/*
 * Gives the web address fixed at build time by STREVANE_WEB_PAGE.
 */
#include "desktop/web_page.h"

namespace Desktop {

std::string WebPageAddress()
{
    return STREVANE_WEB_PAGE;
}

} // namespace Desktop
