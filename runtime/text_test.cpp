/*
 * Checks code page text and file names on their way into a QString and back. The code page tests
 * run over all 256 bytes, then over a short table of expected pairs that needs no codec from Qt.
 * The file name tests compare a path's native bytes where they can, because two names that look
 * alike as text may still be different files. Tests that need names outside UTF-8, or a current
 * folder that is gone, are built on POSIX only.
 */
#include "runtime/text.h"

#include <filesystem>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

std::string AllBytes()
{
    // Byte b stands at index b, so an index into the converted text is also the value of the byte
    // it came from.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

} // namespace

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    const std::string bytes = AllBytes();
    const QString text = FromCodePage(bytes);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToCodePage(text), bytes);
}

// ICU's windows-1252 is the reference where this Qt has it.
TEST(CodePage, AgreesWithQtsCodecOnEveryByte)
{
    QStringDecoder decode("windows-1252");
    QStringEncoder encode("windows-1252");
    if (!decode.isValid() || !encode.isValid())
        GTEST_SKIP() << "this Qt has no windows-1252 codec";
    const std::string bytes = AllBytes();
    const QString viaQt = decode(QByteArray::fromStdString(bytes));
    const QString ours = FromCodePage(bytes);
    // This has to stop the test: the loop reads viaQt up to index 255, past the end of a shorter
    // string.
    ASSERT_EQ(viaQt.size(), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(ours[b].unicode(), viaQt[b].unicode()) << "byte " << b;
    // Qt encodes our text here, not its own, so the C1 controls we give for bytes such as 0x81
    // must also be what Qt turns back into those bytes.
    EXPECT_EQ(QByteArray(encode(ours)).toStdString(), bytes);
}

TEST(CodePage, MapsWindows1252Characters)
{
    // 0x80 and 0x9F are the ends of the range that goes through the table, and 0x81, 0x8D, 0x8F,
    // 0x90 and 0x9D are the five undefined bytes. 0x41, 0xE9, 0x00 and 0xFF lie outside that
    // range, where byte and character have the same value.
    static const struct {
        unsigned char byte;
        char16_t character;
    } cases[] = {
        { 0x41, u'A' },
        { 0x80, 0x20AC },
        { 0x81, 0x0081 },
        { 0x8A, 0x0160 },
        { 0x8D, 0x008D },
        { 0x8F, 0x008F },
        { 0x90, 0x0090 },
        { 0x9D, 0x009D },
        { 0x9F, 0x0178 },
        { 0xE9, 0x00E9 },
        { 0x00, 0x0000 },
        { 0xFF, 0x00FF },
    };
    for (const auto& c : cases) {
        // Built from a count and a character, so that byte 0x00 gives a string of length one, not
        // an empty one.
        const std::string byte(1, static_cast<char>(c.byte));
        const QString text = FromCodePage(byte);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), c.character) << "byte " << int(c.byte);
        EXPECT_EQ(ToCodePage(QString(QChar(c.character))), byte) << "byte " << int(c.byte);
    }
}

TEST(CodePage, CharacterOutsideTheCodePageBecomesQuestionMark)
{
    // U+65E5 is not in the table nor in the ranges that are copied directly, so a single "?" takes
    // its place and the length stays three.
    EXPECT_EQ(ToCodePage(QStringLiteral(u"a\u65E5b")), "a?b");
}

TEST(FileNames, KeepNonAsciiNames)
{
    const QString name = QStringLiteral(u"/tmp/Acad\u00E9mie/kyle.mpc");
    EXPECT_EQ(FromPath(ToPath(name)), name);
#ifndef _WIN32
    // U+00E9 must come out as the two bytes C3 A9; the single byte E9 would mean that the name
    // went through the code page.
    EXPECT_EQ(ToPath(name).native(), "/tmp/Acad\xC3\xA9mie/kyle.mpc");
#endif
}

#ifndef _WIN32
// A Linux name is bytes: whatever is not UTF-8 goes through a QString and
// back unchanged, shows as U+FFFD, and a file: URL of its percent-encoded
// bytes names the same file.
TEST(FileNames, BytesThatAreNotUtf8SurviveTheRoundTrip)
{
    // Each refused byte is escaped by itself, so shown has one U+FFFD for each. ED B3 A9 is the
    // sharpest case: decoded loosely it is U+DCE9, the surrogate that stands for byte E9, and
    // three bytes would come back as one.
    static const struct {
        const char* what;
        std::string bytes;
        QString shown;
    } cases[] = {
        { "Latin-1 e acute", "/tmp/kyle\xE9.mpc", QStringLiteral(u"/tmp/kyle\uFFFD.mpc") },
        { "UTF-8 e acute", "/tmp/kyle\xC3\xA9.mpc", QStringLiteral(u"/tmp/kyle\u00E9.mpc") },
        { "a lead byte cut short", "/tmp/\xC3", QStringLiteral(u"/tmp/\uFFFD") },
        { "an overlong slash", "/tmp/\xC0\xAF", QStringLiteral(u"/tmp/\uFFFD\uFFFD") },
        { "a surrogate in UTF-8", "/tmp/\xED\xB3\xA9", QStringLiteral(u"/tmp/\uFFFD\uFFFD\uFFFD") },
        { "beyond U+10FFFF", "/tmp/\xF4\x90\x80\x80",
            QStringLiteral(u"/tmp/\uFFFD\uFFFD\uFFFD\uFFFD") },
        { "a character outside the BMP", "/tmp/\xF0\x9F\x98\x80",
            QStringLiteral(u"/tmp/\U0001F600") },
        { "every high byte",
            [] {
                std::string all = "/tmp/";
                // In rising order no two neighbours form valid UTF-8: each lead byte from C2 to F4
                // is followed by C3 or higher, which is no continuation byte. All 128 bytes are
                // therefore escaped.
                for (int b = 0x80; b < 0x100; ++b)
                    all.push_back(static_cast<char>(b));
                return all;
            }(),
            QStringLiteral("/tmp/") + QString(0x80, QChar::ReplacementCharacter) },
    };
    for (const auto& c : cases) {
        const QString name = FromPath(c.bytes);
        EXPECT_EQ(ToPath(name).native(), c.bytes) << c.what;
        EXPECT_EQ(ShownName(name), c.shown) << c.what;
        // The slash is left unencoded to keep the path's separators, while a byte such as E9
        // travels as %E9.
        const QUrl url = QUrl::fromEncoded(
            "file://" + QByteArray::fromStdString(c.bytes).toPercentEncoding("/"));
        EXPECT_EQ(ToPath(LocalFileName(url)).native(), c.bytes) << c.what;
    }
    // Qt's own file-name codec loses the byte; that is why the names go
    // through FromPath.
    EXPECT_NE(QFile::encodeName(QFile::decodeName("kyle\xE9.mpc")), "kyle\xE9.mpc");
}

TEST(FileNames, ArgumentKeepsArgvsBytesAndIsMadeAbsolute)
{
    const char* argv[] = { "strevane", "--", "kyle\xE9.mpc", nullptr };
    // ArgumentPath decodes argv in the same way, so the two match in any locale. It passes over
    // "--" at index 1 and takes the raw bytes at index 2.
    const QString decoded = QString::fromLocal8Bit(argv[2]);
    EXPECT_EQ(ToPath(ArgumentPath(decoded, 3, argv)).native(),
        (std::filesystem::current_path() / "kyle\xE9.mpc").native());
    // This argument equals no entry of argv and is used as given. It is absolute already, and
    // "a/.." is folded as text, so the folder need not exist.
    EXPECT_EQ(ArgumentPath(QStringLiteral("/tmp/a/../kyle.mpc"), 3, argv),
        QStringLiteral("/tmp/kyle.mpc"));
}

// A current folder removed under the program has no path: the name stays as
// given, for the open to find missing, rather than the start failing.
TEST(FileNames, ArgumentInARemovedFolderStaysRelative)
{
    // The current folder belongs to the whole process; it must be put back or later tests would
    // run in a folder that is gone.
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path gone = std::filesystem::temp_directory_path()
        / ("strevane-removed-folder-" + std::to_string(::getpid()));
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    const char* argv[] = { "strevane", "kyle.mpc", nullptr };
    QString name;
    // The macro catches an exception, so the line that restores the current folder runs even when
    // this check fails.
    EXPECT_NO_THROW(name = ArgumentPath(QStringLiteral("kyle.mpc"), 2, argv));
    std::filesystem::current_path(before);
    EXPECT_EQ(name, QStringLiteral("kyle.mpc"));
}
#endif
