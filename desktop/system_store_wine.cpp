// The registry store elsewhere than on Windows: the registries of the Wine
// prefixes the game may run in.
#include "desktop/reg_store.h"
#include "desktop/wine_prefix.h"

namespace Reg {

std::unique_ptr<Store> SystemStore()
{
    return std::make_unique<Wine::PrefixStore>(Wine::PrefixCandidates());
}

} // namespace Reg
