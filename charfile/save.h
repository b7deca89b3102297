// Saving a character file without ever damaging it: the text goes to a new
// file beside the old one, which takes the old one's place in one step only
// when every byte has been written. A failure leaves the old file byte for
// byte as it was and nothing open, so the next save, once the cause is gone,
// works.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "charfile/layout.h"

namespace CharFile {

// The file now holds text followed by CR LF.
struct Saved {
    std::string text;
};

// Why a save wrote nothing: a RuntimeError's number and description, or
// number 0 with "Invalid MPC File" for a file that is no character file any
// more.
struct SaveProblem {
    int number = 0;
    std::string description;
};

// The file has gone, cannot be read or fails the version check now: a save
// never recreates or overwrites it.
struct Refused : SaveProblem { };

// The write failed; the file is as it was.
struct Failed : SaveProblem { };

using SaveOutcome = std::variant<Saved, Refused, Failed>;

// The whole save: refuses as above, else composes the text from file as it
// is now and levels (w, the composing line end, after each line) and writes
// it with SaveString.
SaveOutcome Save(const std::filesystem::path& file, const Levels& levels, std::string_view w);

// Writes textToSave followed by CR LF over filename, keeping its permission
// bits. A symbolic link is followed and its target written; the link stays.
// A file with no write permission bit at all is never replaced, not even
// when the system would let this process do it (error 70). Failures are
// RuntimeErrors with the numbers of runtime/system_error.h.
void SaveString(const std::filesystem::path& filename, std::string_view textToSave);

} // namespace CharFile
