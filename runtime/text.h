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

class QUrl;

QString FromCodePage(std::string_view bytes);

// Characters that code page 1252 lacks become "?".
std::string ToCodePage(const QString& text);

// File names as the file system spells them (UTF-8 on Linux, UTF-16 on
// Windows), not in the code page; their bodies are a platform's own
// (text_posix.cpp, text_windows.cpp). A Linux name is bytes and need not be
// UTF-8: each byte that is no part of valid UTF-8 becomes the lone surrogate
// U+DC80..U+DCFF and goes back to the same byte, so that every name the
// system gives comes back to the system as it was. (Qt's own file-name
// codec makes such a byte U+FFFD, and the file is then not found.) A
// Windows name is UTF-16 already and loses nothing.
std::filesystem::path ToPath(const QString& name);
QString FromPath(const std::filesystem::path& path);

// A name from FromPath as a person reads it: each byte that is not UTF-8
// shows as U+FFFD. A Windows name is shown as it is.
QString ShownName(const QString& name);

// The local file a file: URL names, as FromPath spells it: on Linux its
// percent-encoded bytes, whatever they are.
QString LocalFileName(const QUrl& url);

// The absolute path of the file argument that Qt decoded to argument, as
// FromPath spells it: on Linux the bytes of argv itself, which Qt's decoding
// loses when they are not UTF-8.
QString ArgumentPath(const QString& argument, int argc, const char* const argv[]);
