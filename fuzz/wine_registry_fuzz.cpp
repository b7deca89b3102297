// The Wine registry reader on any bytes as a prefix's system.reg: a file
// without Wine's header holds no keys, a key the reader cannot find gives
// the lookup empty text, a found value is never longer than the lookup's
// buffer allows, the lookup in UTF-16 finds a value of the same length, and
// reading twice gives the same answer.
#include <cstddef>
#include <cstdint>

#include "desktop/reg_store.h"
#include "desktop/wine_prefix.h"
#include "desktop/wine_registry.h"
#include "fuzz/fuzz_support.h"
#include "runtime/text.h"

namespace {

constexpr std::string_view kKey = "Software\\LucasArts Entertainment Company\\JediKnight\\v1.0";

std::string Lookup(const std::filesystem::path& prefix)
{
    Wine::PrefixStore store({ prefix });
    return Reg::GetRegValue(store, Reg::RootKey::LocalMachine, kKey, "Install Path");
}

std::u16string LookupWide(const std::filesystem::path& prefix)
{
    Wine::PrefixStore store({ prefix });
    return Reg::GetRegValueW(store, Reg::RootKey::LocalMachine,
        u"Software\\LucasArts Entertainment Company\\JediKnight\\v1.0", u"Install Path");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path prefix = Fuzz::ScratchFolder() / "pfx";
    std::filesystem::create_directories(prefix);
    const auto file = Fuzz::WriteScratch("pfx/system.reg", bytes);

    const Wine::RegistryFile registry(file);
    if (!bytes.starts_with("WINE REGISTRY Version 2"))
        FUZZ_CHECK(!registry.isValid());
    const auto values = Wine::ReadMachineKey(prefix, FromCodePage(kKey));
    if (!registry.isValid())
        FUZZ_CHECK(!values);

    const std::string found = Lookup(prefix);
    if (!values)
        FUZZ_CHECK(found.empty());
    FUZZ_CHECK(found.size() < Reg::kBufferSize);
    FUZZ_CHECK(Lookup(prefix) == found);
    // Code page 1252 gives one byte a UTF-16 unit: both lookups agree.
    FUZZ_CHECK(LookupWide(prefix).size() == found.size());
    return 0;
}
