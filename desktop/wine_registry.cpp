/*
 * Scans Wine's text registry files line by line and turns the section of a wanted key into typed
 * values. Constructing a RegistryFile reads only the lines before the first section, to settle
 * validity and architecture; each lookup then opens the file again and scans it from the top.
 * Section headers steer the scan, and a section's body is parsed only when its key is the wanted
 * one or lies above it, since a link at either place redirects the search. The parsers share one
 * line source with a single put-back slot, so whichever of them reads a header too many hands it
 * back for the scan to see.
 */
#include "desktop/wine_registry.h"

#include <string_view>

#include "runtime/error.h"
#include "runtime/line_reader.h"

namespace Wine {
namespace {

// Lines of the file without their line end, with room to put one back. A
// file that cannot be read in full, or goes over the bounds, is a
// RuntimeError, which makes it hold no keys.
class RegistryLines {
public:
    explicit RegistryLines(const std::filesystem::path& path)
        : m_lines(path, { .fileBytes = kMaxRegistryBytes, .lineBytes = kMaxRegistryLineBytes })
    {
    }

    bool next(std::string& line)
    {
        if (m_pending) {
            line = std::move(*m_pending);
            m_pending.reset();
            return true;
        }
        return m_lines.next(line);
    }

    // There is one slot, so a second call before next() would lose the first line. ReadSection and
    // ParseHex keep to this by returning right after they put a line back.
    void putBack(std::string line) { m_pending = std::move(line); }

private:
    LineReader m_lines;
    std::optional<std::string> m_pending;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Unescapes Wine's quoted text from src[pos] up to the unescaped end char;
// pos ends after it. False when the end char is missing. Escapes: \a \b \e \f
// \n \r \t \v, \x with up to four hex digits, up to three octal digits; any
// other escaped char stands for itself. Raw bytes above 0x7f are UTF-8.
bool ParseText(std::string_view src, std::size_t& pos, char end, std::u16string& out)
{
    std::string raw; // UTF-8 bytes waiting to be decoded
    // A UTF-8 character spans several bytes, so the bytes are gathered and decoded as one run. Any
    // ASCII char or escape flushes the run first, which keeps the output in the order of the
    // source.
    const auto flush = [&] {
        if (!raw.empty()) {
            out += QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()))
                       .toStdU16String();
            raw.clear();
        }
    };
    while (pos < src.size() && src[pos] != end) {
        const char c = src[pos++];
        if (static_cast<unsigned char>(c) >= 0x80) {
            raw.push_back(c);
            continue;
        }
        flush();
        // A backslash that is the last char of src has nothing to escape and is kept as itself;
        // the end char is then missing, so the call still returns false.
        if (c != '\\' || pos == src.size()) {
            out.push_back(static_cast<char16_t>(c));
            continue;
        }
        const char e = src[pos++];
        switch (e) {
        case 'a':
            out.push_back(u'\a');
            break;
        case 'b':
            out.push_back(u'\b');
            break;
        case 'e':
            out.push_back(u'\x1b');
            break;
        case 'f':
            out.push_back(u'\f');
            break;
        case 'n':
            out.push_back(u'\n');
            break;
        case 'r':
            out.push_back(u'\r');
            break;
        case 't':
            out.push_back(u'\t');
            break;
        case 'v':
            out.push_back(u'\v');
            break;
        case 'x': {
            // Without a hex digit after it, \x is just an escaped x: \xz gives "xz".
            if (pos == src.size() || HexDigit(src[pos]) < 0) {
                out.push_back(u'x');
                break;
            }
            unsigned value = 0;
            // Stops after four digits, so the value fits one UTF-16 unit: \x10000 gives U+1000
            // followed by the digit 0.
            for (int i = 0; i < 4 && pos < src.size() && HexDigit(src[pos]) >= 0; ++i)
                value = value * 16 + static_cast<unsigned>(HexDigit(src[pos++]));
            out.push_back(static_cast<char16_t>(value));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                // Takes up to two more octal digits after the first: \101 is 1*64 + 0*8 + 1 = 65,
                // an "A". The largest, \777, is 511 and still fits a UTF-16 unit.
                for (int i = 0; i < 2 && pos < src.size() && src[pos] >= '0' && src[pos] <= '7';
                     ++i)
                    value = value * 8 + static_cast<unsigned>(src[pos++] - '0');
                out.push_back(static_cast<char16_t>(value));
            } else if (static_cast<unsigned char>(e) >= 0x80) {
                --pos; // an escaped UTF-8 character: decode it as raw text
            } else {
                out.push_back(static_cast<char16_t>(e));
            }
        }
    }
    flush();
    // The loop also ends when src runs out. out then holds the text read so far, which callers
    // drop.
    if (pos == src.size())
        return false;
    ++pos;
    return true;
}

// Writes the low byte first whatever the byte order of the host: U+20AC becomes AC 20.
std::string ToUtf16Le(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xff));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// pos may equal text.size(), where any non-empty prefix fails to match, but must not exceed it:
// substr would throw std::out_of_range, which readKey does not catch.
bool StartsWith(std::string_view text, std::size_t pos, std::string_view prefix)
{
    return text.substr(pos, prefix.size()) == prefix;
}

void SkipBlanks(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
}

// A hex number of at most maxDigits digits at text[pos].
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::size_t& pos, int maxDigits)
{
    std::uint32_t value = 0;
    int digits = 0;
    // Eight digits, the limit both kinds of caller pass, just fill 32 bits, so the value cannot
    // overflow. A further digit stays at pos, where the caller's check of what follows rejects the
    // value.
    while (pos < text.size() && HexDigit(text[pos]) >= 0 && digits < maxDigits) {
        value = value * 16 + static_cast<std::uint32_t>(HexDigit(text[pos++]));
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

// Comma-separated hex bytes; a "\" at the end of a line goes on in the next.
bool ParseHex(std::string line, std::size_t pos, RegistryLines& reader, std::string& out)
{
    // line is a copy because continuation lines are read into it. On false, out may hold the bytes
    // decoded so far, and the caller discards the whole value.
    for (;;) {
        while (pos < line.size() && (line[pos] == ',' || line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        // A line that ends without a backslash completes the data, so an empty "hex:" is a valid
        // value of zero bytes.
        if (pos == line.size())
            return true;
        if (line[pos] == '\\') {
            // The file ended where more data was announced, so the value is incomplete.
            if (!reader.next(line))
                return false;
            if (!line.empty() && line[0] == '[') {
                reader.putBack(std::move(line)); // the next key, not more data
                return false;
            }
            pos = 0;
            SkipBlanks(line, pos);
            continue;
        }
        const int high = HexDigit(line[pos++]);
        if (high < 0)
            return false;
        int byte = high;
        // The second digit is optional: "1,2" gives the bytes 01 02.
        if (pos < line.size() && HexDigit(line[pos]) >= 0)
            byte = byte * 16 + HexDigit(line[pos++]);
        out.push_back(static_cast<char>(byte));
    }
}

// A text value's data: the quoted text and the terminating zero that the
// file leaves out.
bool ParseTextData(std::string_view line, std::size_t pos, std::string& out)
{
    std::u16string text;
    if (!ParseText(line, pos, '"', text))
        return false;
    text.push_back(u'\0');
    out = ToUtf16Le(text);
    return true;
}

// line must not be empty, as line[0] is read unchecked; ReadSection passes only lines that start
// with a quote or "@". reader is needed because hex data can take up further lines.
std::optional<RegistryValue> ParseValue(const std::string& line, RegistryLines& reader)
{
    RegistryValue value { QString(), 0, std::string() };
    // Skips the opening quote or the "@"; for "@" the name stays empty.
    std::size_t pos = 1;
    if (line[0] == '"') {
        std::u16string name;
        if (!ParseText(line, pos, '"', name))
            return std::nullopt;
        value.name = QString::fromStdU16String(name);
    } else if (line[0] != '@') {
        return std::nullopt;
    }
    SkipBlanks(line, pos);
    if (pos == line.size() || line[pos] != '=')
        return std::nullopt;
    ++pos;
    SkipBlanks(line, pos);

    if (StartsWith(line, pos, "\"")) {
        value.type = TypeSz;
        if (!ParseTextData(line, pos + 1, value.data))
            return std::nullopt;
    } else if (StartsWith(line, pos, "str:\"")) {
        value.type = TypeSz;
        if (!ParseTextData(line, pos + 5, value.data))
            return std::nullopt;
    } else if (StartsWith(line, pos, "str(")) {
        // For a text of another type, as in str(2):"abc": the type is a hex number, and pos + 3
        // then steps over the ):" to the first char of the text.
        pos += 4;
        const auto type = ParseNumber(line, pos, 8);
        if (!type || !StartsWith(line, pos, "):\""))
            return std::nullopt;
        value.type = *type;
        if (!ParseTextData(line, pos + 3, value.data))
            return std::nullopt;
    } else if (StartsWith(line, pos, "dword:")) {
        pos += 6;
        const auto number = ParseNumber(line, pos, 8);
        SkipBlanks(line, pos);
        // Only blanks may follow the number, so a ninth digit or other trailing text drops the
        // value.
        if (!number || pos != line.size())
            return std::nullopt;
        value.type = TypeDword;
        // Stores the number low byte first: dword:12345678 becomes 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            value.data.push_back(static_cast<char>(*number >> (8 * i) & 0xff));
    } else if (StartsWith(line, pos, "hex:")) {
        value.type = TypeBinary;
        if (!ParseHex(line, pos + 4, reader, value.data))
            return std::nullopt;
    } else if (StartsWith(line, pos, "hex(")) {
        // The type is in hex here as well: hex(b): is type 11.
        pos += 4;
        const auto type = ParseNumber(line, pos, 8);
        if (!type || !StartsWith(line, pos, "):"))
            return std::nullopt;
        value.type = *type;
        if (!ParseHex(line, pos + 2, reader, value.data))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return value;
}

// Reads the path between the brackets, undoing its escapes: [Software\\K] 1 gives Software\K. A
// "]" within a key name has to be escaped, and what follows the closing bracket is ignored.
std::optional<QString> SectionName(const std::string& line)
{
    std::size_t pos = 1;
    std::u16string name;
    if (!ParseText(line, pos, ']', name))
        return std::nullopt;
    return QString::fromStdU16String(name);
}

struct Section {
    std::vector<RegistryValue> values;
    bool link = false;
};

// The rest of a section, up to the next section's header.
Section ReadSection(RegistryLines& reader)
{
    Section section;
    std::string line;
    while (reader.next(line)) {
        if (line.empty())
            continue;
        if (line[0] == '[') {
            // The header belongs to the next key, and findKey has to see it to go on with its
            // scan.
            reader.putBack(std::move(line));
            break;
        }
        if (line.rfind("#link", 0) == 0)
            section.link = true;
        else if (line[0] == '"' || line[0] == '@') {
            // A value that fails to parse is left out without ending the section.
            if (auto value = ParseValue(line, reader))
                section.values.push_back(std::move(*value));
        }
    }
    return section;
}

// Where a symbolic-link key points, relative to the machine hive.
std::optional<QString> LinkTarget(const Section& section)
{
    static const QString machine = QStringLiteral("\\Registry\\Machine\\");
    for (const RegistryValue& value : section.values) {
        if (value.type == TypeLink && value.name == QLatin1String("SymbolicLinkValue")) {
            // The data is an absolute path, so \Registry\Machine\Software\Classes becomes
            // Software\Classes. A link to anywhere else has no target in this file and gives
            // nullopt.
            const QString target = TextFromUtf16Le(value.data);
            if (target.startsWith(machine, Qt::CaseInsensitive))
                return target.mid(machine.size());
        }
    }
    return std::nullopt;
}

bool SameKey(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// ancestor names a key above path.
bool IsAbove(const QString& ancestor, const QString& path)
{
    // The backslash check keeps Software\Foo from counting as above Software\FooBar. The size
    // check must come first, as it guards the index.
    return path.size() > ancestor.size() && path[ancestor.size()] == u'\\'
        && path.startsWith(ancestor, Qt::CaseInsensitive);
}

} // namespace

QString TextFromUtf16Le(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() / 2));
    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the other
    // half of the unit. A terminating zero in the data stays in the text.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
}

RegistryFile::RegistryFile(std::filesystem::path path)
    : m_path(std::move(path))
{
    try {
        RegistryLines reader(m_path);
        std::string line;
        if (!reader.next(line) || line != "WINE REGISTRY Version 2")
            return;
        Arch arch = Arch::Unknown;
        // Stops at the first section, so only an #arch line ahead of it counts; without one the
        // architecture stays Unknown.
        while (reader.next(line) && (line.empty() || line[0] != '[')) {
            if (line == "#arch=win64")
                arch = Arch::Win64;
            else if (line == "#arch=win32")
                arch = Arch::Win32;
        }
        // Set only after the loop, whose reads can throw: a failure there leaves the object
        // invalid, with an Unknown architecture.
        m_valid = true;
        m_arch = arch;
    } catch (const RuntimeError&) {
        // Not a regular file, too big, or failing to read: no keys.
    }
}

std::optional<std::vector<RegistryValue>> RegistryFile::readKey(const QString& keyPath) const
{
    if (!m_valid)
        return std::nullopt;
    try {
        return findKey(keyPath);
    } catch (const RuntimeError&) {
        // The file has changed into one that cannot be read.
        return std::nullopt;
    }
}

std::optional<std::vector<RegistryValue>> RegistryFile::findKey(const QString& keyPath) const
{
    QString wanted = keyPath;
    // A few hops through link keys; a loop of links ends as a missing key.
    for (int hop = 0; hop < 8; ++hop) {
        // Each hop starts again at the top, because a link's target may lie before the link in the
        // file.
        RegistryLines reader(m_path);
        std::string line;
        bool hasSubkeys = false;
        bool redirected = false;
        while (!redirected && reader.next(line)) {
            if (line.empty() || line[0] != '[')
                continue;
            const auto name = SectionName(line);
            if (!name)
                continue;
            const bool same = SameKey(*name, wanted);
            if (same || IsAbove(*name, wanted)) {
                // Whether a key is a link shows only in its body, so the sections of keys above
                // the wanted one are read too.
                Section section = ReadSection(reader);
                if (!section.link) {
                    if (same)
                        return std::move(section.values);
                    continue;
                }
                const auto target = LinkTarget(section);
                // A link that leads nowhere usable ends the search: the key counts as missing.
                if (!target)
                    return std::nullopt;
                // Replaces the link's own path and keeps the rest. With a link at A\B to C\D,
                // A\B\X becomes C\D\X; if the link is the wanted key itself, the rest is empty.
                wanted = *target + wanted.mid(name->size());
                redirected = true;
            } else if (IsAbove(wanted, *name)) {
                // Only noted, as the key's own section may still follow further down.
                hasSubkeys = true;
            }
        }
        if (!redirected)
            return hasSubkeys ? std::optional(std::vector<RegistryValue>()) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace Wine
