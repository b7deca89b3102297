/*
 * Answers registry lookups from the system.reg files of the candidate prefixes. openKey goes
 * through them in order with ReadMachineKey and keeps the values of the first one that has the
 * key. enumValue then serves those values by index from memory, so openKey must come first.
 * closeKey drops the values, but origin() goes on naming the prefix until the next openKey.
 */
#include "desktop/wine_prefix.h"

#include <algorithm>
#include <cstdlib>

#include <QDir>

#include "desktop/steam_prefixes.h"
#include "runtime/error.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace Wine {

std::vector<fs::path> PrefixCandidates()
{
    std::vector<fs::path> candidates;
    const fs::path home = ToPath(QDir::homePath());
    const char* named = std::getenv("WINEPREFIX");
    // An empty WINEPREFIX counts as unset.
    if (named && *named)
        candidates.emplace_back(named);
    const fs::path standard = home / ".wine";
    // Keeps ~/.wine from being listed twice when WINEPREFIX names it. The paths are compared as
    // written, without a look at the disk.
    if (candidates.empty() || candidates.front() != standard)
        candidates.push_back(standard);
    for (const fs::path& prefix : ProtonPrefixes(home))
        candidates.push_back(prefix);
    return candidates;
}

std::optional<std::vector<Wine::RegistryValue>> ReadMachineKey(
    const fs::path& prefix, const QString& path)
{
    const Wine::RegistryFile file(prefix / "system.reg");
    // An unusable registry gives the same answer as a missing key, so openKey moves on to the next
    // prefix.
    if (!file.isValid())
        return std::nullopt;
    static const QString software = QStringLiteral("Software\\");
    static const QString wow = QStringLiteral("Wow6432Node");
    if (file.arch() == Wine::Arch::Win64 && path.startsWith(software, Qt::CaseInsensitive)) {
        const QString rest = path.mid(software.size());
        // A path that already names Wow6432Node must not get it a second time.
        const bool alreadyThere = rest.compare(wow, Qt::CaseInsensitive) == 0
            || rest.startsWith(wow + u'\\', Qt::CaseInsensitive);
        if (!rest.isEmpty() && !alreadyThere) {
            if (auto values = file.readKey(software + wow + u'\\' + rest))
                return values;
        }
    }
    return file.readKey(path);
}

std::u16string DataUnits(const Wine::RegistryValue& value)
{
    // The zero that ends a stored text stays in the result and counts in enumValue's data length.
    const bool text = value.type == Wine::TypeSz || value.type == Wine::TypeExpandSz
        || value.type == Wine::TypeMultiSz;
    return (text ? Wine::TextFromUtf16Le(value.data) : FromCodePage(value.data)).toStdU16String();
}

PrefixStore::PrefixStore(std::vector<fs::path> candidates)
    : m_candidates(std::move(candidates))
{
}

// The root is ignored: system.reg holds HKEY_LOCAL_MACHINE alone.
long PrefixStore::openKey(Reg::RootKey, std::u16string_view keyPath)
{
    const QString path = QString::fromUtf16(keyPath.data(), static_cast<qsizetype>(keyPath.size()));
    // Cleared first, so that a failed lookup leaves neither an origin nor values of the key
    // before.
    m_opened.reset();
    m_values.clear();
    for (const fs::path& prefix : m_candidates) {
        if (auto values = ReadMachineKey(prefix, path)) {
            m_opened = prefix;
            m_values = std::move(*values);
            return Reg::Success;
        }
    }
    return Reg::FileNotFound;
}

long PrefixStore::enumValue(std::uint32_t index, char16_t* name, std::uint32_t& nameLength,
    char16_t* data, std::uint32_t& dataLength)
{
    if (index >= m_values.size())
        return Reg::NoMoreItems;
    const Wine::RegistryValue& value = m_values[index];
    const std::u16string nameUnits = value.name.toStdU16String();
    const std::u16string dataUnits = DataUnits(value);

    // Data that does not fit leaves both buffers untouched, as Windows does.
    if (dataUnits.size() > dataLength) {
        dataLength = static_cast<std::uint32_t>(dataUnits.size());
        return Reg::MoreData;
    }
    std::copy(dataUnits.begin(), dataUnits.end(), data);
    dataLength = static_cast<std::uint32_t>(dataUnits.size());

    // A name that does not fit is cut to the buffer, its length left alone.
    if (nameUnits.size() >= nameLength) {
        // nameLength counts the null on entry but not on return: with 255, a name of 254
        // characters fits and one of 255 is cut to 254. The data has been copied by now, although
        // the result is MoreData.
        if (nameLength > 0) {
            std::copy_n(nameUnits.begin(), nameLength - 1, name);
            name[nameLength - 1] = u'\0';
        }
        return Reg::MoreData;
    }
    std::copy(nameUnits.begin(), nameUnits.end(), name);
    name[nameUnits.size()] = u'\0';
    nameLength = static_cast<std::uint32_t>(nameUnits.size());
    return Reg::Success;
}

void PrefixStore::closeKey()
{
    // m_opened stays, so that origin() can still be asked after the key is closed.
    m_values.clear();
}

Reg::Origin PrefixStore::origin() const
{
    return { m_opened };
}

} // namespace Wine
