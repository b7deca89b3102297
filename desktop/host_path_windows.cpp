#include "desktop/host_path.h"

namespace Desktop {

std::optional<std::filesystem::path> MapToHost(const Reg::Origin&, std::string_view)
{
    return std::nullopt;
}

} // namespace Desktop
