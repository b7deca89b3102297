// The Wine registry reader and the lookups over it, two ways from each input.
//
// Against a model: the input chooses a registry (keys near the game's and
// others, in any case; values of every type, their names and text made of
// every kind of unit the file escapes, lone surrogates too; symbolic-link
// keys; a 32- or 64-bit prefix), which is written as Wine writes system.reg
// into two prefixes tried in turn. What the reader gives back must be
// exactly what the model holds: each key's values (names, types, and data
// as the registry holds them, text in UTF-16), the 32-bit view of a 64-bit
// prefix, and GetRegValueW and GetRegValue with the prefix that answered.
// The model is this file's own: the keys by their paths, opened as the
// registry opens them, and Wine's writer, which gives the corpus's files
// (written by Wine) byte for byte but for their times.
//
// As bytes: the input itself is a prefix's system.reg. A file without Wine's
// header holds no keys, a key the reader cannot find gives the lookup empty
// text, a found value is never longer than the lookup's buffer allows, the
// lookup in UTF-16 finds a value of the same length, and reading twice gives
// the same answer.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "desktop/reg_store.h"
#include "desktop/wine_prefix.h"
#include "desktop/wine_registry.h"
#include "fuzz/fuzz_support.h"
#include "runtime/text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kGameKey = "Software\\LucasArts Entertainment Company\\JediKnight\\v1.0";
constexpr std::u16string_view kGameKeyW
    = u"Software\\LucasArts Entertainment Company\\JediKnight\\v1.0";
constexpr std::u16string_view kInstallPath = u"Install Path";

// ---------------------------------------------------------------------------
// The model: what system.reg holds.

struct Value {
    std::u16string name; // empty for the default value
    std::uint32_t type = 0;
    std::string data; // as the registry holds it: text types in UTF-16LE

    bool operator==(const Value&) const = default;
};

struct Key {
    std::u16string path; // from HKEY_LOCAL_MACHINE, its names joined by "\"
    // A symbolic link holds one value, SymbolicLinkValue (type 6), its
    // target's full name in UTF-16LE without a terminating zero.
    bool link = false;
    std::vector<Value> values;
};

struct Registry {
    Wine::Arch arch = Wine::Arch::Unknown;
    std::vector<Key> keys; // no two paths the same but for case
};

constexpr std::uint32_t kSz = 1, kExpandSz = 2, kBinary = 3, kDword = 4, kLink = 6, kMultiSz = 7;

// Key names match without regard to case. The units that the model puts in
// names have simple case pairs: ASCII, Latin-1 and the basic Cyrillic letters.
char16_t Folded(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        || (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

std::u16string Folded(std::u16string_view text)
{
    std::u16string folded(text);
    for (char16_t& c : folded)
        c = Folded(c);
    return folded;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    return Folded(a) == Folded(b);
}

bool StartsWithName(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

const Key* Find(const Registry& registry, std::u16string_view path)
{
    for (const Key& key : registry.keys) {
        if (SameName(key.path, path))
            return &key;
    }
    return nullptr;
}

std::u16string Utf16Le(std::string_view bytes)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return units;
}

std::string ToUtf16Le(std::u16string_view units)
{
    std::string bytes;
    for (char16_t c : units) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

constexpr std::u16string_view kMachine = u"\\Registry\\Machine\\";

// The key at path, as the registry opens it: the first symbolic link on the
// way (the key itself included) leads on to its target, which must lie in
// the machine's hive, up to seven links in a row. A key with no values of
// its own exists while a key below it does.
std::optional<std::vector<Value>> Open(const Registry& registry, std::u16string path)
{
    for (int hop = 0; hop < 8; ++hop) {
        const Key* link = nullptr;
        std::size_t end = 0;
        for (std::size_t at = 0; !link && at <= path.size(); ++at) {
            if (at < path.size() && path[at] != u'\\')
                continue;
            const Key* key = Find(registry, std::u16string_view(path).substr(0, at));
            if (key && key->link) {
                link = key;
                end = at;
            }
        }
        if (link) {
            const std::u16string target = Utf16Le(link->values.at(0).data);
            if (!StartsWithName(target, kMachine))
                return std::nullopt;
            path = target.substr(kMachine.size()) + path.substr(end);
            continue;
        }
        if (const Key* key = Find(registry, path))
            return key->values;
        const bool below = std::any_of(registry.keys.begin(), registry.keys.end(),
            [&](const Key& key) { return StartsWithName(key.path, path + u'\\'); });
        return below ? std::optional(std::vector<Value>()) : std::nullopt;
    }
    return std::nullopt;
}

// The same as a 32-bit program sees a 64-bit prefix: Software\X is first
// Software\Wow6432Node\X.
std::optional<std::vector<Value>> Open32(const Registry& registry, const std::u16string& path)
{
    constexpr std::u16string_view software = u"Software\\";
    constexpr std::u16string_view wow = u"Wow6432Node";
    if (registry.arch == Wine::Arch::Win64 && StartsWithName(path, software)) {
        const std::u16string rest = path.substr(software.size());
        if (!rest.empty() && !SameName(rest, wow)
            && !StartsWithName(rest, std::u16string(wow) + u'\\')) {
            if (auto values
                = Open(registry, std::u16string(software) + std::u16string(wow) + u'\\' + rest))
                return values;
        }
    }
    return Open(registry, path);
}

// Code page 1252 as Windows maps it, the five bytes it leaves undefined to
// the C1 controls of the same value.
constexpr std::array<char16_t, 32> k1252 = { 0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020,
    0x2021, 0x2C6, 0x2030, 0x160, 0x2039, 0x152, 0x8D, 0x17D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178 };

char16_t From1252(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? k1252[byte - 0x80] : char16_t { byte };
}

std::string To1252(std::u16string_view units)
{
    std::string bytes;
    for (char16_t c : units) {
        const auto* high = std::find(k1252.begin(), k1252.end(), c);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            bytes.push_back(static_cast<char>(c));
        else if (high != k1252.end())
            bytes.push_back(static_cast<char>(0x80 + (high - k1252.begin())));
        else
            bytes.push_back('?');
    }
    return bytes;
}

// What GetRegValueW gives for valueName under path in the first prefix that
// holds the key (its index in *answered): RegEnumValueW into two buffers of
// 255 units, counted as RegEnumValueA counts them (text a unit a character,
// other data a unit a byte read as code page 1252); the first value whose
// data or name (with its zero) does not fit ends the search, and the last
// value named exactly valueName before it gives its data less the last unit.
std::u16string Lookup(const std::vector<const Registry*>& prefixes, const std::u16string& path,
    std::u16string_view valueName, std::optional<std::size_t>* answered)
{
    answered->reset();
    std::optional<std::vector<Value>> values;
    for (std::size_t i = 0; i < prefixes.size() && !values; ++i) {
        if (prefixes[i] && (values = Open32(*prefixes[i], path)))
            *answered = i;
    }
    std::u16string found;
    for (const Value& value : values.value_or(std::vector<Value>())) {
        const bool text = value.type == kSz || value.type == kExpandSz || value.type == kMultiSz;
        std::u16string units;
        if (text) {
            units = Utf16Le(value.data);
        } else {
            for (char byte : value.data)
                units.push_back(From1252(static_cast<unsigned char>(byte)));
        }
        if (units.size() > Reg::kBufferSize || value.name.size() >= Reg::kBufferSize)
            break;
        if (value.name == valueName)
            found = units.empty() ? std::u16string() : units.substr(0, units.size() - 1);
    }
    return found;
}

// ---------------------------------------------------------------------------
// Wine's writer.

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Text as Wine writes it between quotes: a unit above 0x7F as \x and its hex
// digits (four when a hex digit follows), a control as its C escape or in
// octal (three digits when an octal digit follows), a backslash and each of
// the quotes escaped. Raw, a character above 0x7F that is no lone surrogate
// is written in UTF-8 instead, which older files hold and the reader takes.
std::string Escaped(std::u16string_view text, std::string_view quotes, bool raw)
{
    static constexpr std::string_view kEscapes = ".......abtnvfr.............e....";
    std::string out;
    char buffer[16];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
        const bool more = i + 1 < text.size();
        if (c > 0x7F) {
            const bool high = c >= 0xD800 && c < 0xDC00;
            const bool pair = high && more && next >= 0xDC00 && next < 0xE000;
            if (raw && pair) {
                AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
            if (raw && (c < 0xD800 || c >= 0xE000)) {
                AppendUtf8(out, c);
                continue;
            }
            std::snprintf(buffer, sizeof buffer,
                more && next < 0x80 && IsHexDigit(next) ? "\\x%04x" : "\\x%x", unsigned { c });
            out += buffer;
        } else if (c < 0x20) {
            if (kEscapes[c] != '.')
                std::snprintf(buffer, sizeof buffer, "\\%c", kEscapes[c]);
            else
                std::snprintf(buffer, sizeof buffer,
                    more && next >= u'0' && next <= u'7' ? "\\%03o" : "\\%o", unsigned { c });
            out += buffer;
        } else {
            if (c == u'\\' || quotes.find(static_cast<char>(c)) != std::string_view::npos)
                out.push_back('\\');
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// One value's line, or lines: text types whose data end in a zero unit as
// quoted text less that zero, a four-byte DWORD as dword:, anything else in
// hex, the lines broken after 76 columns with a backslash.
std::string ValueLines(const Value& value, bool raw)
{
    std::string line = value.name.empty() ? "@=" : "\"" + Escaped(value.name, "\"", raw) + "\"=";
    char buffer[32];
    const bool text = value.type == kSz || value.type == kExpandSz || value.type == kMultiSz;
    const std::u16string units = Utf16Le(value.data);
    if (text && value.data.size() >= 2 && value.data.size() % 2 == 0 && units.back() == u'\0') {
        if (value.type != kSz) {
            std::snprintf(buffer, sizeof buffer, "str(%x):", value.type);
            line += buffer;
        }
        return line + "\""
            + Escaped(std::u16string_view(units).substr(0, units.size() - 1), "\"", raw) + "\"\n";
    }
    if (value.type == kDword && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number
                = number << 8 | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
        std::snprintf(buffer, sizeof buffer, "dword:%08x\n", number);
        return line + buffer;
    }
    if (value.type == kBinary) {
        line += "hex:";
    } else {
        std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
        line += buffer;
    }
    std::size_t count = line.size();
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(value.data[i]));
        line += buffer;
        count += 2;
        if (i + 1 < value.data.size()) {
            line.push_back(',');
            if (++count > 76) {
                line += "\\\n  ";
                count = 2;
            }
        }
    }
    return line + "\n";
}

// The whole file: Wine's header, the keys in order, a parent before the keys
// below it, each with its time, a symbolic link marked #link.
std::string SystemReg(const Registry& registry, bool raw, bool crlf)
{
    std::vector<const Key*> keys;
    for (const Key& key : registry.keys)
        keys.push_back(&key);
    std::sort(keys.begin(), keys.end(),
        [](const Key* a, const Key* b) { return Folded(a->path) < Folded(b->path); });

    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";
    if (registry.arch == Wine::Arch::Win64)
        text += "#arch=win64\n";
    else if (registry.arch == Wine::Arch::Win32)
        text += "#arch=win32\n";
    for (const Key* key : keys) {
        text += "\n[" + Escaped(key->path, "[]", raw) + "] 1797935692\n#time=1dd92001414adae\n";
        if (key->link)
            text += "#link\n";
        for (const Value& value : key->values)
            text += ValueLines(value, raw);
    }
    if (!crlf)
        return text;
    std::string withCr;
    for (char c : text) {
        if (c == '\n')
            withCr.push_back('\r');
        withCr.push_back(c);
    }
    return withCr;
}

// ---------------------------------------------------------------------------
// The input's choices.

// Units whose escapes and case the reader must get right: letters in both
// cases and hex digits (which a \x escape's length depends on), octal digits,
// what the file format escapes, controls with and without a C escape, Latin-1
// and Cyrillic letters in both cases, a character beyond Latin-1 with no case,
// a surrogate pair and a lone one.
constexpr char16_t kUnits[]
    = { u'a', u'B', u'f', u'F', u'g', u'Z', u'0', u'7', u'8', u' ', u'.', u'"', u'[', u']', u'@',
          u'=', u'#', u';', u'\\', u'\0', u'\a', u'\t', u'\n', u'\r', u'\x1b', u'\x01', u'\x7f',
          0x80, 0xA0, 0xC9, 0xE9, 0xFF, 0x42E, 0x44E, 0x20AC, 0x65E5, 0xD83D, 0xDE00, 0xDC80 };

std::u16string Units(FuzzedDataProvider& in, std::size_t most, bool inKeyName)
{
    std::u16string text;
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(1, most);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = in.PickValueInArray(kUnits);
        text.push_back(inKeyName && c == u'\\' ? u'_' : c);
    }
    return text;
}

// name with the case of its letters changed as the input says.
std::u16string AnyCase(FuzzedDataProvider& in, std::u16string_view name)
{
    std::u16string spelled(name);
    const auto flips = in.ConsumeIntegral<std::uint32_t>();
    for (std::size_t i = 0; i < spelled.size(); ++i) {
        if (flips >> (i % 32) & 1) {
            const char16_t c = spelled[i];
            if (Folded(c) != c)
                spelled[i] = Folded(c);
            else if (c >= u'a' && c <= u'z')
                spelled[i] = static_cast<char16_t>(c - 0x20);
        }
    }
    return spelled;
}

// A key's path: most near the game's, with or without Wow6432Node, cut short
// or going on below it, in any case; else names of any units.
std::u16string KeyPath(FuzzedDataProvider& in)
{
    std::vector<std::u16string> names;
    if (in.ConsumeBool()) {
        static const std::u16string_view game[] = { u"Software", u"Wow6432Node",
            u"LucasArts Entertainment Company", u"JediKnight", u"v1.0" };
        const bool wow = in.ConsumeBool();
        const std::size_t depth = in.ConsumeIntegralInRange<std::size_t>(1, 4);
        names.push_back(AnyCase(in, game[0]));
        if (wow)
            names.push_back(AnyCase(in, game[1]));
        for (std::size_t i = 0; i + 1 < depth; ++i)
            names.push_back(AnyCase(in, game[2 + i]));
        if (in.ConsumeIntegralInRange(0, 3) == 0)
            names.push_back(Units(in, 6, true));
    } else {
        const int count = in.ConsumeIntegralInRange(1, 3);
        for (int i = 0; i < count; ++i)
            names.push_back(in.ConsumeBool() ? AnyCase(in, u"Software") : Units(in, 6, true));
    }
    std::u16string path;
    for (const std::u16string& name : names)
        path += (path.empty() ? u"" : u"\\") + name;
    return path;
}

Value MakeValue(FuzzedDataProvider& in)
{
    Value value;
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
        value.name = AnyCase(in, kInstallPath);
        break;
    case 1:
        value.name = std::u16string(kInstallPath);
        break;
    case 2:
        break; // the default value, @
    case 3:
        // Around the name buffer's 255 units.
        value.name = std::u16string(in.ConsumeIntegralInRange<std::size_t>(252, 256), u'n');
        break;
    default:
        value.name = Units(in, 8, false);
    }
    value.type = in.PickValueInArray({ kSz, kSz, kExpandSz, kMultiSz, kDword, kBinary, kLink,
        std::uint32_t { 0 }, std::uint32_t { 0xB }, in.ConsumeIntegral<std::uint32_t>() });
    // Text ending in its zero, around the data buffer's 255 units too; or
    // bytes of any length.
    if (in.ConsumeBool()) {
        std::u16string text = Units(in, in.ConsumeBool() ? 8 : 260, false);
        text.push_back(u'\0');
        value.data = ToUtf16Le(text);
    } else {
        value.data = in.ConsumeBytesAsString(
            in.ConsumeIntegralInRange<std::size_t>(0, in.ConsumeBool() ? 6 : 300));
    }
    return value;
}

Registry MakeRegistry(FuzzedDataProvider& in)
{
    Registry registry;
    registry.arch
        = in.PickValueInArray({ Wine::Arch::Unknown, Wine::Arch::Win32, Wine::Arch::Win64 });
    const int keys = in.ConsumeIntegralInRange(0, 6);
    for (int k = 0; k < keys; ++k) {
        Key key { KeyPath(in), false, {} };
        if (Find(registry, key.path))
            continue;
        if (in.ConsumeIntegralInRange(0, 5) == 0) {
            // A link into the machine's hive, in any case, or elsewhere.
            const std::u16string hive = in.ConsumeIntegralInRange(0, 4) == 0
                ? std::u16string(u"\\Registry\\User\\")
                : AnyCase(in, kMachine);
            key.link = true;
            key.values.push_back({ u"SymbolicLinkValue", kLink, ToUtf16Le(hive + KeyPath(in)) });
        } else {
            const int values = in.ConsumeIntegralInRange(0, 5);
            for (int v = 0; v < values; ++v)
                key.values.push_back(MakeValue(in));
        }
        registry.keys.push_back(std::move(key));
    }
    return registry;
}

// ---------------------------------------------------------------------------

std::vector<Value> Modelled(const std::vector<Wine::RegistryValue>& values)
{
    std::vector<Value> modelled;
    for (const Wine::RegistryValue& value : values)
        modelled.push_back({ value.name.toStdU16String(), value.type, value.data });
    return modelled;
}

std::optional<std::vector<Value>> Modelled(
    const std::optional<std::vector<Wine::RegistryValue>>& values)
{
    if (!values)
        return std::nullopt;
    return Modelled(*values);
}

QString Q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The model's registries, written into two prefixes that are tried in turn;
// the first may have no registry, or a file that is none.
void CheckAgainstTheModel(FuzzedDataProvider& in)
{
    const fs::path first = Fuzz::ScratchFolder() / "model-a";
    const fs::path second = Fuzz::ScratchFolder() / "model-b";
    fs::create_directories(first);
    fs::create_directories(second);

    std::optional<Registry> firstRegistry;
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        fs::remove(first / "system.reg");
        break;
    case 1:
        WriteBytes(first / "system.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n");
        break;
    default:
        firstRegistry = MakeRegistry(in);
    }
    const Registry secondRegistry = MakeRegistry(in);
    const bool raw = in.ConsumeBool();
    const bool crlf = in.ConsumeBool();
    if (firstRegistry)
        WriteBytes(first / "system.reg", SystemReg(*firstRegistry, raw, crlf));
    WriteBytes(second / "system.reg", SystemReg(secondRegistry, raw, crlf));

    const Wine::RegistryFile file(second / "system.reg");
    FUZZ_CHECK(file.isValid());
    FUZZ_CHECK(file.arch() == secondRegistry.arch);

    // The game's key and value, then each key as written with its own value
    // names, in another case with one, and its parent.
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> lookups {
        { std::u16string(kGameKeyW), { std::u16string(kInstallPath) } },
        { KeyPath(in), { std::u16string(kInstallPath) } },
    };
    const std::vector<const Registry*> prefixes { firstRegistry ? &*firstRegistry : nullptr,
        &secondRegistry };
    for (const Registry* registry : prefixes) {
        for (const Key& key : registry ? registry->keys : std::vector<Key>()) {
            std::vector<std::u16string> names { std::u16string(kInstallPath) };
            for (const Value& value : key.values)
                names.push_back(value.name);
            lookups.push_back({ key.path, names });
            lookups.push_back({ AnyCase(in, key.path), { names.back() } });
            if (const auto cut = key.path.rfind(u'\\'); cut != std::u16string::npos)
                lookups.push_back({ key.path.substr(0, cut), {} });
        }
    }

    for (const auto& [path, names] : lookups) {
        FUZZ_CHECK(Modelled(file.readKey(Q(path))) == Open(secondRegistry, path));
        FUZZ_CHECK(Modelled(Wine::ReadMachineKey(second, Q(path))) == Open32(secondRegistry, path));
        for (const std::u16string& name : names) {
            std::optional<std::size_t> answered;
            const std::u16string expected = Lookup(prefixes, path, name, &answered);
            Wine::PrefixStore store({ first, second });
            FUZZ_CHECK(
                Reg::GetRegValueW(store, Reg::RootKey::LocalMachine, path, name) == expected);
            const std::optional<fs::path> origin
                = answered ? std::optional(*answered == 0 ? first : second) : std::nullopt;
            FUZZ_CHECK(store.origin().winePrefix == origin);
        }
    }
    // The game's lookup in code page 1252, a byte a unit.
    std::optional<std::size_t> answered;
    const std::u16string expected
        = Lookup(prefixes, std::u16string(kGameKeyW), kInstallPath, &answered);
    Wine::PrefixStore store({ first, second });
    FUZZ_CHECK(Reg::GetRegValue(store, Reg::RootKey::LocalMachine, kGameKey, "Install Path")
        == To1252(expected));
}

// ---------------------------------------------------------------------------

std::string LookupBytes(const fs::path& prefix)
{
    Wine::PrefixStore store({ prefix });
    return Reg::GetRegValue(store, Reg::RootKey::LocalMachine, kGameKey, "Install Path");
}

std::u16string LookupWide(const fs::path& prefix)
{
    Wine::PrefixStore store({ prefix });
    return Reg::GetRegValueW(store, Reg::RootKey::LocalMachine, kGameKeyW, kInstallPath);
}

void CheckAnyBytes(std::string_view bytes)
{
    const fs::path prefix = Fuzz::ScratchFolder() / "pfx";
    fs::create_directories(prefix);
    const auto file = Fuzz::WriteScratch("pfx/system.reg", bytes);

    const Wine::RegistryFile registry(file);
    if (!bytes.starts_with("WINE REGISTRY Version 2"))
        FUZZ_CHECK(!registry.isValid());
    const auto values = Wine::ReadMachineKey(prefix, FromCodePage(kGameKey));
    if (!registry.isValid())
        FUZZ_CHECK(!values);

    const std::string found = LookupBytes(prefix);
    if (!values)
        FUZZ_CHECK(found.empty());
    FUZZ_CHECK(found.size() < Reg::kBufferSize);
    FUZZ_CHECK(LookupBytes(prefix) == found);
    // Code page 1252 gives one byte a UTF-16 unit: both lookups agree.
    FUZZ_CHECK(LookupWide(prefix).size() == found.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    CheckAgainstTheModel(in);
    CheckAnyBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
