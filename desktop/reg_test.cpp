// GetRegValue's rule over a store that plays back scripted enumeration
// results, so each rule is shown on its own; the stores themselves are tested
// over real registries (wine_prefix_test, and the Windows store under Wine).
#include "desktop/reg_store.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct Entry {
    long rc;
    std::string name;
    std::string data;
};

class ScriptedStore : public Reg::Store {
public:
    ScriptedStore(long openRc, std::vector<Entry> entries)
        : m_openRc(openRc)
        , m_entries(std::move(entries))
    {
    }

    long openKey(Reg::RootKey, std::string_view keyPath) override
    {
        openedPath = keyPath;
        return m_openRc;
    }

    long enumValue(std::uint32_t index, char* name, std::uint32_t& nameLength, unsigned char* data,
        std::uint32_t& dataSize) override
    {
        ++enumCalls;
        // Every call must get fresh buffers: spaces, and both lengths at 255.
        freshBuffers = freshBuffers && nameLength == 255 && dataSize == 255
            && std::string(name, 255) == std::string(255, ' ')
            && std::string(reinterpret_cast<char*>(data), 255) == std::string(255, ' ');
        if (index >= m_entries.size())
            return Reg::NoMoreItems;
        const Entry& e = m_entries[index];
        if (e.rc == Reg::Success) {
            e.name.copy(name, e.name.size());
            name[e.name.size()] = '\0';
            nameLength = static_cast<std::uint32_t>(e.name.size());
            e.data.copy(reinterpret_cast<char*>(data), e.data.size());
            dataSize = static_cast<std::uint32_t>(e.data.size());
            // Leave the rest dirty, as a real call does, to catch reused buffers.
            for (std::size_t i = e.data.size(); i < 255; ++i)
                data[i] = 'Z';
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

const std::string Z("\0", 1);

} // namespace

TEST(RegLookup, FollowsTheEnumerationRule)
{
    const struct {
        const char* what;
        std::vector<Entry> entries;
        std::string expected;
    } cases[] = {
        { "text less its zero",
            { { 0, "CD Path", "D:\\Data" + Z }, { 0, "Install Path", "C:\\Games" + Z } },
            "C:\\Games" },
        { "name compared with its case", { { 0, "install path", "C:\\Games" + Z } }, "" },
        { "longer name is no match", { { 0, "Install Path2", "x" + Z } }, "" },
        { "a failing call ends the search",
            { { 234, "", "" }, { 0, "Install Path", "C:\\Games" + Z } }, "" },
        { "a match before the failure stays",
            { { 0, "Install Path", "C:\\A" + Z }, { 234, "", "" } }, "C:\\A" },
        { "the loop runs on: the last match wins",
            { { 0, "Install Path", "A" + Z }, { 0, "Install Path", "B" + Z } }, "B" },
        { "non-text data less its last byte",
            { { 0, "Install Path", std::string("\x01\x00\x00\x00", 4) } },
            std::string("\x01\x00\x00", 3) },
        { "data of size 0 is empty text", { { 0, "Install Path", "" } }, "" },
        { "a full 255-byte value", { { 0, "Install Path", std::string(254, 'L') + Z } },
            std::string(254, 'L') },
        { "no values", {}, "" },
    };
    for (const auto& c : cases) {
        ScriptedStore store(Reg::Success, c.entries);
        EXPECT_EQ(
            Reg::GetRegValue(store, Reg::RootKey::LocalMachine, "Software\\K", "Install Path"),
            c.expected)
            << c.what;
        EXPECT_TRUE(store.freshBuffers) << c.what;
        EXPECT_EQ(store.closeCalls, 1) << c.what;
        EXPECT_EQ(store.openedPath, "Software\\K") << c.what;
    }
}

TEST(RegLookup, MissingKeyIsNeitherEnumeratedNorClosed)
{
    ScriptedStore store(Reg::FileNotFound, { { 0, "Install Path", "C:\\Games" + Z } });
    EXPECT_EQ(
        Reg::GetRegValue(store, Reg::RootKey::LocalMachine, "Software\\K", "Install Path"), "");
    EXPECT_EQ(store.enumCalls, 0);
    EXPECT_EQ(store.closeCalls, 0);
}

TEST(RegLookup, EnumeratesUntilNoValueIsLeft)
{
    ScriptedStore store(
        Reg::Success, { { 0, "Install Path", "A" + Z }, { 0, "Version", "B" + Z } });
    Reg::GetRegValue(store, Reg::RootKey::LocalMachine, "Software\\K", "Install Path");
    EXPECT_EQ(store.enumCalls, 3); // two values and the call that finds none
}
