// Saving a character file: a save refuses a file that has gone, cannot be
// read or would not load any more, composes the text from the file as it is
// now and the levels, and replaces the file's contents with it through
// ReplaceFileContents (runtime/replace_file.h), which never damages the file.
// What comes back is data; the window words it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "charfile/layout.h"
#include "charfile/load.h"
#include "runtime/read_stop.h"
#include "runtime/replace_file.h"

namespace CharFile {

// The file now holds text followed by CR LF.
struct Saved {
    std::string text;
};

// The file as it is now is one that a load would reject, for the reason
// given: it has gone, cannot be read, no longer passes the version check,
// has a row without a level or a line too long, or kept changing. A save
// never recreates or overwrites it, and leaves it as it is.
struct Refused {
    Rejected rejected;
};

// The write failed with error. What the file holds then: as it was unless
// the write had begun (left); noWriter when the write needed a process of
// its own and none could be started, so that nothing was written.
struct Failed {
    int error = 0;
    FileLeft left = FileLeft::AsItWas;
    bool noWriter = false;
};

using SaveOutcome = std::variant<Saved, Refused, Failed>;

// The whole save: reads file as one moment holds it; refuses as above, else
// composes the text from that read and levels (lineEnd, the composing line
// end, after each line) and writes it with SaveString. A stop asked of
// *stop, from another thread, before the write begins ends the save with
// ReadCancelled (runtime/read_stop.h) and the file as it was; once the write
// has begun
// it runs to its end. Throws nothing else: any failure, memory running out
// too, is an outcome.
SaveOutcome Save(const std::filesystem::path& file, const Levels& levels, std::string_view lineEnd,
    const ReadStop* stop = nullptr);

// Writes textToSave followed by CR LF over filename with ReplaceFileContents,
// lines 0 to 21 being those a reader takes. Failures are RuntimeErrors with
// the numbers of runtime/system_error.h, and its ReplaceError and
// NoWriterError.
void SaveString(const std::filesystem::path& filename, std::string_view textToSave);

} // namespace CharFile
