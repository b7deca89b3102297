#include "runtime/text.h"

#include <QDir>
#include <QUrl>

namespace {

// The lone surrogates that stand for a byte of a name that is not UTF-8.
constexpr char16_t kEscapedByte = 0xDC00;

bool IsEscapedByte(const QString& text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    return c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF
        && (i == 0 || !text[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at bytes[i], 0 if there is none:
// no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8Length(std::string_view bytes, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > bytes.size() || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    }
    return length;
}

QString FromNameBytes(std::string_view bytes)
{
    QString name;
    std::size_t run = 0; // where the valid UTF-8 not yet copied starts
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = Utf8Length(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.data() + run, static_cast<qsizetype>(i - run));
        name += QChar(kEscapedByte + static_cast<unsigned char>(bytes[i]));
        run = ++i;
    }
    name += QString::fromUtf8(bytes.data() + run, static_cast<qsizetype>(i - run));
    return name;
}

std::string ToNameBytes(const QString& name)
{
    std::string bytes;
    qsizetype run = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsEscapedByte(name, i))
            continue;
        bytes += QStringView(name).mid(run, i - run).toUtf8().toStdString();
        bytes.push_back(static_cast<char>(name[i].unicode() - kEscapedByte));
        run = i + 1;
    }
    bytes += QStringView(name).mid(run).toUtf8().toStdString();
    return bytes;
}

} // namespace

std::filesystem::path ToPath(const QString& name)
{
    return std::filesystem::path(ToNameBytes(name));
}

QString FromPath(const std::filesystem::path& path)
{
    return FromNameBytes(path.native());
}

QString ShownName(const QString& name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (IsEscapedByte(shown, i))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QString LocalFileName(const QUrl& url)
{
    // Qt decodes the bytes as UTF-8 and loses those that are not.
    if (!url.isLocalFile() || !url.host().isEmpty())
        return url.toLocalFile();
    return FromNameBytes(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
}

QString ArgumentPath(const QString& argument, int argc, const char* const argv[])
{
    QString name = argument;
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == argument) {
            name = FromNameBytes(argv[i]);
            break;
        }
    }
    // The current folder's own bytes too, which QDir's decoding would lose.
    // A current folder that has been removed has no path: the name stays
    // relative, and opening it says that the file is not found.
    std::error_code ec;
    if (const auto here = std::filesystem::current_path(ec); !ec && QDir::isRelativePath(name))
        name = FromPath(here) + u'/' + name;
    return QDir::cleanPath(name);
}
