/*
 * Maps nothing, since DialogFolder has already tried the path unchanged.
 */
#include "desktop/host_path.h"

namespace Desktop {

std::optional<std::filesystem::path> MapToHost(const Reg::Origin&, const QString&)
{
    return std::nullopt;
}

} // namespace Desktop
