// Text at the program's edges. Files and the registry hold text in code page
// 1252, one byte a character, and the plain modules keep it as bytes
// (std::string). Where text meets Qt (the window, file names) it becomes a
// QString here. Every one of the 256 bytes maps to one character and back; the
// five bytes that 1252 leaves undefined map to the C1 controls of the same
// value, as Windows and ICU map them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <QString>

QString FromCodePage(std::string_view bytes);

// Characters that code page 1252 lacks become "?".
std::string ToCodePage(const QString& text);

// File names as the file system spells them (UTF-8 on Linux, UTF-16 on
// Windows), not in the code page.
std::filesystem::path ToPath(const QString& name);
QString FromPath(const std::filesystem::path& path);
