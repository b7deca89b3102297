// Saving a character file: a save refuses a file that has gone, cannot be
// read or is no character file any more, composes the text from the file as
// it is now and the levels, and replaces the file's contents with it through
// ReplaceFileContents (runtime/replace_file.h), which never damages the file.
// What comes back is data; the window words it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "charfile/layout.h"
#include "runtime/read_stop.h"

namespace CharFile {

// The file now holds text followed by CR LF.
struct Saved {
    std::string text;
};

// The file has gone, cannot be read (error; longLine when a head line is
// over kMaxLineBytes) or no longer passes the version check (no error): a
// save never recreates or overwrites it.
struct Refused {
    std::optional<int> error;
    std::optional<int> longLine; // from 0
};

// The write failed with error; the file is as it was.
struct Failed {
    int error = 0;
};

using SaveOutcome = std::variant<Saved, Refused, Failed>;

// The whole save: reads file once; refuses as above, else composes the text
// from that read and levels (lineEnd, the composing line end, after each
// line) and writes it with SaveString. A stop asked of *stop, from another
// thread, before the write begins ends the save with ReadCancelled
// (runtime/read_stop.h) and the file as it was; once the write has begun
// it runs to its end. Throws nothing else: any failure, memory running out
// too, is an outcome.
SaveOutcome Save(const std::filesystem::path& file, const Levels& levels, std::string_view lineEnd,
    const ReadStop* stop = nullptr);

// Writes textToSave followed by CR LF over filename with ReplaceFileContents.
// Failures are RuntimeErrors with the numbers of runtime/system_error.h.
void SaveString(const std::filesystem::path& filename, std::string_view textToSave);

} // namespace CharFile
