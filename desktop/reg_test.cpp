// GetRegValue's rule over a store that plays back scripted enumeration
// results, so each rule is shown on its own; the stores themselves are tested
// over real registries (wine_prefix_test, and the Windows store under Wine).
#include "desktop/reg_store.h"

#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "runtime/text.h"

namespace {

// One scripted answer to an enumValue call: the position in the list is the index it answers. Name
// and data are used only when rc is Reg::Success, so a failing entry can leave both empty.
struct Entry {
    long rc;
    std::string name;
    // Code page bytes, including any closing zero the value is to have. The store adds none, so a
    // text entry appends kNul itself.
    std::string data;
};

class ScriptedStore : public Reg::Store {
public:
    ScriptedStore(long openRc, std::vector<Entry> entries)
        : m_openRc(openRc)
        , m_entries(std::move(entries))
    {
    }

    long openKey(Reg::RootKey, std::u16string_view keyPath) override
    {
        // The view carries its own length and need not end in a zero, so the size is passed along.
        // The path is noted even when the scripted open then fails.
        openedPath = ToCodePage(QString::fromUtf16(keyPath.data(), std::ssize(keyPath)));
        return m_openRc;
    }

    long enumValue(std::uint32_t index, char16_t* name, std::uint32_t& nameLength, char16_t* data,
        std::uint32_t& dataLength) override
    {
        // Counted before the index check, so the call that finds no more items counts too.
        ++enumCalls;
        // Every call must get fresh buffers: spaces, and both lengths at 255.
        freshBuffers = freshBuffers && nameLength == 255 && dataLength == 255
            && std::u16string(name, 255) == std::u16string(255, u' ')
            && std::u16string(data, 255) == std::u16string(255, u' ');
        // Past the end, as for a failing entry, the buffers and lengths stay as the caller passed
        // them.
        if (index >= m_entries.size())
            return Reg::NoMoreItems;
        const Entry& e = m_entries[index];
        if (e.rc == Reg::Success) {
            // Converted before measuring, because the lengths reported below are in UTF-16 units.
            const std::u16string entryName = FromCodePage(e.name).toStdU16String();
            const std::u16string entryData = FromCodePage(e.data).toStdU16String();
            entryName.copy(name, entryName.size());
            // The zero takes a unit that nameLength leaves out, so a scripted name may have at
            // most 254 units in the 255-unit buffer.
            name[entryName.size()] = u'\0';
            nameLength = static_cast<std::uint32_t>(entryName.size());
            entryData.copy(data, entryData.size());
            // Unlike the name's length, this counts the closing zero: "A" + kNul reports 2. Data
            // may fill all 255 units.
            dataLength = static_cast<std::uint32_t>(entryData.size());
            // Leave the rest dirty, as a real call does, to catch reused buffers.
            for (std::size_t i = entryData.size(); i < 255; ++i)
                data[i] = u'Z';
        }
        return e.rc;
    }

    void closeKey() override { ++closeCalls; }

    std::string openedPath;
    int enumCalls = 0;
    int closeCalls = 0;
    bool freshBuffers = true;

private:
    long m_openRc;
    std::vector<Entry> m_entries;
};

// The explicit length keeps the zero; built from "\0" alone, the string would be empty.
const std::string kNul("\0", 1);

} // namespace

TEST(RegLookup, KeepsTheLastInstallPathOfTheValuesItEnumerates)
{
    // Expected text is the data less its last unit: four bytes 01 00 00 00 give three. Data of
    // size 0 has no unit to drop and must still give empty text, not the dirt left in the buffer.
    const struct {
        const char* what;
        std::vector<Entry> entries;
        std::string expected;
    } cases[] = {
        { "text less its zero",
            { { 0, "CD Path", "D:\\Data" + kNul }, { 0, "Install Path", "C:\\Games" + kNul } },
            "C:\\Games" },
        { "name compared with its case", { { 0, "install path", "C:\\Games" + kNul } }, "" },
        { "longer name is no match", { { 0, "Install Path2", "x" + kNul } }, "" },
        { "a failing call ends the search",
            { { 234, "", "" }, { 0, "Install Path", "C:\\Games" + kNul } }, "" },
        { "a match before the failure stays",
            { { 0, "Install Path", "C:\\A" + kNul }, { 234, "", "" } }, "C:\\A" },
        { "the loop runs on: the last match wins",
            { { 0, "Install Path", "A" + kNul }, { 0, "Install Path", "B" + kNul } }, "B" },
        { "non-text data less its last byte",
            { { 0, "Install Path", std::string("\x01\x00\x00\x00", 4) } },
            std::string("\x01\x00\x00", 3) },
        { "code page 1252 comes back as it was",
            { { 0, "Install Path", "C:\\Acad\xe9mie \x80\x81" + kNul } },
            "C:\\Acad\xe9mie \x80\x81" },
        { "data of size 0 is empty text", { { 0, "Install Path", "" } }, "" },
        { "a full 255-byte value", { { 0, "Install Path", std::string(254, 'L') + kNul } },
            std::string(254, 'L') },
        { "no values", {}, "" },
    };
    for (const auto& c : cases) {
        // A new store for each case starts the counters at zero and freshBuffers at true.
        ScriptedStore store(Reg::Success, c.entries);
        EXPECT_EQ(
            Reg::GetRegValue(store, Reg::RootKey::LocalMachine, "Software\\K", "Install Path"),
            c.expected)
            << c.what;
        EXPECT_TRUE(store.freshBuffers) << c.what;
        // Holds for the cases with a failing entry too: once opened, the key is closed however the
        // enumeration ends.
        EXPECT_EQ(store.closeCalls, 1) << c.what;
        EXPECT_EQ(store.openedPath, "Software\\K") << c.what;
    }
}

TEST(RegLookup, MissingKeyIsNeitherEnumeratedNorClosed)
{
    // The scripted entry would match, so enumerating despite the failed open would show in the
    // result as well as in the count.
    ScriptedStore store(Reg::FileNotFound, { { 0, "Install Path", "C:\\Games" + kNul } });
    EXPECT_EQ(
        Reg::GetRegValue(store, Reg::RootKey::LocalMachine, "Software\\K", "Install Path"), "");
    EXPECT_EQ(store.enumCalls, 0);
    EXPECT_EQ(store.closeCalls, 0);
}

TEST(RegLookup, EnumeratesUntilNoValueIsLeft)
{
    // The match comes first, so a search that stopped there would make one call instead of three.
    ScriptedStore store(
        Reg::Success, { { 0, "Install Path", "A" + kNul }, { 0, "Version", "B" + kNul } });
    Reg::GetRegValue(store, Reg::RootKey::LocalMachine, "Software\\K", "Install Path");
    EXPECT_EQ(store.enumCalls, 3); // two values and the call that finds none
}
