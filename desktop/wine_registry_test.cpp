// The reader of Wine's registry files, over files that Wine wrote (cut to
// the sections each test needs) and over small broken copies of them.
#include "desktop/wine_registry.h"

#include <gtest/gtest.h>

#include "desktop/test_prefix.h"
#include "runtime/test_support.h"

using Wine::Arch;
using Wine::RegistryFile;
using Wine::RegistryValue;
using Wine::TextFromUtf16Le;

using namespace std::literals;

namespace {

// Builds the expected bytes without using the reader's own conversion. Callers pass "sv" literals
// because those keep embedded and trailing zeros, where a plain literal would be cut at the first
// one.
std::string Le(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xff));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// Takes ints so that bytes such as 0xff can stand in a braced list; as char elements they would be
// a narrowing error where char is signed.
std::string Bytes(std::initializer_list<int> list)
{
    std::string bytes;
    for (int b : list)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// A valid start of file for the tests that write their own sections. The blank line at its end
// lets a section header follow directly.
const char* const kHeader
    = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n";

} // namespace

TEST(WineRegistry, ReadsEveryValueFormat)
{
    const RegistryFile file(TestData("format-samples-win64") / "system.reg");
    ASSERT_TRUE(file.isValid());
    EXPECT_EQ(file.arch(), Arch::Win64);
    const auto values = file.readKey(QStringLiteral("Software\\FormatSamples"));
    ASSERT_TRUE(values);

    // The rows stand in the order of the file, as they are compared by position. Data given as a
    // quoted text gains a terminating zero, while hex data is kept byte for byte: "sz odd size"
    // stays three bytes long and "zero-size sz" stays empty. The "escapes" literal is split before
    // the 7 because C++ would otherwise read it as part of the \x01.
    const struct {
        std::u16string name;
        std::uint32_t type;
        std::string data;
    } expected[] = {
        { u"", 1, Le(u"default value\0"sv) },
        { u"binary", 3, Bytes({ 0x00, 0x01, 0x7f, 0x80, 0xff }) },
        { u"binary empty", 3, "" },
        { u"dword", 4, Bytes({ 0x78, 0x56, 0x34, 0x12 }) },
        { u"dword be", 5, Bytes({ 0x04, 0x03, 0x02, 0x01 }) },
        { u"empty", 1, Le(u"\0"sv) },
        { u"escapes", 1,
            Le(u"quote\" backslash\\ nl\n cr\r tab\t bel\a esc\x1b ctl1\x01 ctl1digit\x01"
               u"7 del\x7f\0"sv) },
        { u"expand", 2, Le(u"%SystemRoot%\\system32\0"sv) },
        { u"multi", 7, Le(u"first\0second\0\0"sv) },
        { u"non-ascii", 1,
            Le(u"Acad\u00e9mie \u00c9cole caf\u00e9 \u65e5\u672c \xd83d\xde00 euro\u20ac\0"sv) },
        { u"none", 0, Bytes({ 0x00, 0x01, 0x7f, 0x80, 0xff }) },
        { u"n\u00e4me \"q\" b\\s", 1, Le(u"x\0"sv) },
        { u"qword", 0xb, Bytes({ 8, 7, 6, 5, 4, 3, 2, 1 }) },
        { u"sz embedded nul", 1, Le(u"ab\0cd\0"sv) },
        { u"sz no nul", 1, Le(u"abc\0"sv) },
        { u"sz odd size", 1, "xyz" },
        { u"type 0x1234", 0x1234, Bytes({ 0x00, 0x01, 0x7f, 0x80, 0xff }) },
        { u"zero-size sz", 1, "" },
    };
    // Has to stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(values->size(), std::size(expected));
    for (std::size_t i = 0; i < values->size(); ++i) {
        const RegistryValue& got = (*values)[i];
        const QString name = QString::fromStdU16String(expected[i].name);
        // Reports the index, because the name itself is what may be wrong here.
        EXPECT_EQ(got.name, name) << "value " << i;
        EXPECT_EQ(got.type, expected[i].type) << name.toStdString();
        EXPECT_EQ(got.data, expected[i].data) << name.toStdString();
    }
}

TEST(WineRegistry, MatchesKeyNamesWithoutRegardToCase)
{
    const RegistryFile file(TestData("format-samples-win64") / "system.reg");
    // The count is optional to tell a key without values (0) from a missing one. The missing paths
    // include Software\FormatSample and Key, which are mere beginnings of existing names and must
    // not match as parents.
    const struct {
        QString path;
        std::optional<std::size_t> valueCount; // nullopt: the key is missing
    } cases[] = {
        { QStringLiteral("software\\FORMATSAMPLES"), 18 },
        { QString::fromUtf8("Software\\FormatSamples\\Key é [br]ack]et"), 1 },
        { QString::fromUtf8("SOFTWARE\\FormatSamples\\KEY É [BR]ACK]ET"), 1 },
        { QString::fromUtf8("Software\\FormatSamples\\Key é [br]ack]et\\Empty child"), 0 },
        { QStringLiteral("Software\\Wow6432Node\\FormatSamples"), 4 },
        // A key with subkeys but no values has no section, yet exists.
        { QStringLiteral("Software"), 0 },
        { QStringLiteral("Software\\Wow6432Node"), 0 },
        { QStringLiteral("Software\\FormatSample"), std::nullopt },
        { QStringLiteral("Software\\FormatSamples\\Key"), std::nullopt },
        { QStringLiteral("Software\\Absent"), std::nullopt },
    };
    for (const auto& c : cases) {
        const auto values = file.readKey(c.path);
        // Compares presence first, so that a missing key and an empty one cannot pass for each
        // other.
        ASSERT_EQ(values.has_value(), c.valueCount.has_value()) << c.path.toStdString();
        if (values) {
            EXPECT_EQ(values->size(), *c.valueCount) << c.path.toStdString();
        }
    }
    const auto key = file.readKey(QString::fromUtf8("Software\\FormatSamples\\Key é [br]ack]et"));
    ASSERT_TRUE(key);
    // The QChar(0) is the terminating zero, which the reader adds to the data and TextFromUtf16Le
    // does not strip.
    EXPECT_EQ(TextFromUtf16Le((*key)[0].data),
        QString::fromUtf8("in a key with é and brackets") + QChar(0));
}

TEST(WineRegistry, FollowsSymbolicLinkKeys)
{
    // Software\Wow6432Node\Classes links to Software\Classes\Wow6432Node.
    const RegistryFile file(TestData("main-win64") / "system.reg");
    // The link sits in the middle of this path, so the lookup has to swap the part up to Classes
    // for the target and still find CLSID and the rest below it.
    const auto values
        = file.readKey(QStringLiteral("Software\\Wow6432Node\\Classes\\CLSID\\{0000031A-0000-0000-"
                                      "C000-000000000046}\\InprocServer32"));
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 2u);
    // The default value, written as "@" in the file, has an empty name.
    EXPECT_EQ((*values)[0].name, QString());
    EXPECT_EQ(TextFromUtf16Le((*values)[0].data),
        QStringLiteral("C:\\windows\\system32\\ole32.dll") + QChar(0));
    EXPECT_EQ((*values)[1].name, QStringLiteral("ThreadingModel"));
}

TEST(WineRegistry, ReadsTheArchitecture)
{
    EXPECT_EQ(RegistryFile(TestData("main-win32") / "system.reg").arch(), Arch::Win32);
    EXPECT_EQ(RegistryFile(TestData("main-win64") / "system.reg").arch(), Arch::Win64);
}

TEST(WineRegistry, ReadsEscapesAsWineDoes)
{
    // Forms Wine reads but does not write: raw UTF-8, four-digit \x, octal,
    // unknown escapes, a lone \x; and hex data wrapped over lines.
    TempFolder dir;
    const auto path = dir.path() / "system.reg";
    // These are C++ literals, so each doubled backslash reaches the file as one. The value "b"
    // spreads over three lines, and "c" follows it to show that reading resumes at the right line.
    WriteBytes(path,
        std::string(kHeader)
            + "[Software\\\\K] 1\n#time=1\n"
              "\"a\"=\"Acad\xc3\xa9mie|\\x00e9|\\101|\\q\\[\\]|\\xz|\\x10000\"\n"
              "\"b\"=hex:01,02,\\\n  03,\\\n  04\n"
              "\"c\"=dword:1\n");
    const auto values = RegistryFile(path).readKey(QStringLiteral("Software\\K"));
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 3u);
    EXPECT_EQ(TextFromUtf16Le((*values)[0].data),
        QString::fromUtf8("Académie|é|A|q[]|xz|\u10000") + QChar(0));
    EXPECT_EQ((*values)[1].data, Bytes({ 1, 2, 3, 4 }));
    // The single digit of dword:1 is widened to the full four bytes.
    EXPECT_EQ((*values)[2].data, Bytes({ 1, 0, 0, 0 }));
}

TEST(WineRegistry, BadFilesHoldNoKeys)
{
    TempFolder dir;
    // The "other header" case changes only the first line of this file and keeps all its sections,
    // so it is the version check that has to refuse it.
    const std::string good = ReadBytes(TestData("main-win32") / "system.reg");
    const QString key
        = QStringLiteral("Software\\LucasArts Entertainment Company\\JediKnight\\v1.0");
    // "binary junk" is given its length because it starts with a zero byte, which would otherwise
    // make it an empty string.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        { "empty file", "" },
        { "other header", "WINE REGISTRY Version 1\n" + good.substr(good.find('\n') + 1) },
        { "REGEDIT file", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n" },
        { "binary junk", std::string("\x00\xff\x01[", 4) },
        { "cut in the header", good.substr(0, 10) },
    };
    for (const auto& c : cases) {
        const auto path = dir.path() / "system.reg";
        WriteBytes(path, c.text);
        // A new RegistryFile is made for each case, as the header is checked in the constructor.
        // The check is for nullopt: a key found without values would convert to true and fail it.
        EXPECT_FALSE(RegistryFile(path).readKey(key)) << c.what;
    }
    // Neither path is a regular file. The constructor must not throw for them, and the lookup must
    // come back empty-handed.
    EXPECT_FALSE(RegistryFile(dir.path() / "missing.reg").readKey(key));
    EXPECT_FALSE(RegistryFile(dir.path()).readKey(key)) << "a folder";
}

TEST(WineRegistry, SkipsValueLinesThatDoNotParse)
{
    TempFolder dir;
    const auto path = dir.path() / "system.reg";
    // Each value breaks at a different step: the closing quote, the equals sign, the dword digits,
    // a hex byte (0g yields a 0 and then fails on the g), the type number, and a continuation that
    // runs into the next header.
    WriteBytes(path,
        std::string(kHeader)
            + "[Software\\\\K] 1\n#time=1\n"
              "\"unterminated\"=\"abc\n"
              "\"no equals\" \"x\"\n"
              "\"bad dword\"=dword:xyz\n"
              "\"bad hex\"=hex:0g\n"
              "\"bad type\"=hex(zz):00\n"
              "\"wrapped at the end\"=hex:01,\\\n"
              "[Software\\\\K\\\\Sub] 1\n"
              "\"kept\"=\"yes\"\n");
    const auto values = RegistryFile(path).readKey(QStringLiteral("Software\\K"));
    ASSERT_TRUE(values);
    // The key itself is still found; only its values are gone.
    EXPECT_TRUE(values->empty());
    // Works only if the header that the wrapped value ran into is put back. K lies above K\Sub, so
    // its section is parsed first, and the scan must then still meet the header of Sub.
    const auto sub = RegistryFile(path).readKey(QStringLiteral("Software\\K\\Sub"));
    ASSERT_TRUE(sub);
    ASSERT_EQ(sub->size(), 1u);
    EXPECT_EQ((*sub)[0].name, QStringLiteral("kept"));
}
