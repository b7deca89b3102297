#include "runtime/text.h"

#include <string>

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

std::string AllBytes()
{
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
    ASSERT_EQ(viaQt.size(), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(ours[b].unicode(), viaQt[b].unicode()) << "byte " << b;
    EXPECT_EQ(QByteArray(encode(ours)).toStdString(), bytes);
}

TEST(CodePage, MapsWindows1252Characters)
{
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
        const std::string byte(1, static_cast<char>(c.byte));
        const QString text = FromCodePage(byte);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), c.character) << "byte " << int(c.byte);
        EXPECT_EQ(ToCodePage(QString(QChar(c.character))), byte) << "byte " << int(c.byte);
    }
}

TEST(CodePage, CharacterOutsideTheCodePageBecomesQuestionMark)
{
    EXPECT_EQ(ToCodePage(QStringLiteral(u"a\u65E5b")), "a?b");
}

TEST(FileNames, KeepNonAsciiNames)
{
    const QString name = QStringLiteral(u"/tmp/Acad\u00E9mie/kyle.mpc");
    EXPECT_EQ(FromPath(ToPath(name)), name);
#ifndef _WIN32
    EXPECT_EQ(ToPath(name).native(), "/tmp/Acad\xC3\xA9mie/kyle.mpc");
#endif
}
