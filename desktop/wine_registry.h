// Reads keys from a registry file that Wine keeps in a prefix (system.reg
// holds HKEY_LOCAL_MACHINE). The file is text: a "WINE REGISTRY Version 2"
// header, then one section a key, "[path] time", its #time / #link lines and
// one line a value ("name"=data, @ for the default value), long hex data
// going on in lines that start with two spaces.
//
// Only the wanted key is parsed: the file is scanned line by line and its
// other sections are skipped. A file that cannot be read or lacks the header
// holds no keys; so does anything but a regular file (a FIFO, a device), a
// file over kMaxRegistryBytes, or one with a line over kMaxRegistryLineBytes:
// reading it never blocks and never takes more memory than that. A value
// line that does not parse is skipped, as Wine skips it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace Wine {

// Wine's system.reg is a few MB even in a well-used prefix.
inline constexpr std::uint64_t kMaxRegistryBytes = std::uint64_t { 256 } << 20;
inline constexpr std::size_t kMaxRegistryLineBytes = std::size_t { 1 } << 20;

inline constexpr std::uint32_t TypeSz = 1;
inline constexpr std::uint32_t TypeExpandSz = 2;
inline constexpr std::uint32_t TypeBinary = 3;
inline constexpr std::uint32_t TypeDword = 4;
inline constexpr std::uint32_t TypeLink = 6;
inline constexpr std::uint32_t TypeMultiSz = 7;

struct RegistryValue {
    QString name; // empty for the default value "@"
    std::uint32_t type;
    std::string data; // as the registry holds it: text types in UTF-16LE
};

enum class Arch { Unknown, Win32, Win64 };

class RegistryFile {
public:
    explicit RegistryFile(std::filesystem::path path);

    // Readable and starting with Wine's header.
    bool isValid() const { return m_valid; }
    Arch arch() const { return m_arch; }

    // The values of keyPath in the order of the file, the path matched without
    // regard to case and through symbolic-link keys into the machine's hive,
    // seven in a row at most (more, a loop, or a link elsewhere is a missing
    // key). A key that has subkeys but no section of its own exists with no
    // values; nullopt when it is missing.
    std::optional<std::vector<RegistryValue>> readKey(const QString& keyPath) const;

private:
    // readKey's search; a file that cannot be read is a RuntimeError.
    std::optional<std::vector<RegistryValue>> findKey(const QString& keyPath) const;

    std::filesystem::path m_path;
    bool m_valid = false;
    Arch m_arch = Arch::Unknown;
};

// Text held as UTF-16LE bytes; an odd last byte is dropped.
QString TextFromUtf16Le(std::string_view bytes);

} // namespace Wine
