// Saving a character file without ever damaging it. Normally a whole new
// file is written beside the old one and takes its place in one rename, and
// the folder is flushed; the new file keeps the old one's permission bits and,
// on POSIX systems, its owner and group (where this process may set them) and
// extended attributes, ACLs among them. There a file with more than one hard
// link, or one in a folder this user cannot write to, is rewritten where it
// is instead, once room for the new bytes has been reserved. A failure
// before any byte is written leaves the old file byte for byte as it was and
// nothing open, so the next save, once the cause is gone, works.
//
// A save killed part-way may leave a file named like
// "kyle.mpc.strevane-save-AbC123" beside the character file: a copy of what
// was being saved, never the character file itself. It is named only once
// whole, except on a file system without unnamed files (O_TMPFILE).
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

// Writes textToSave followed by CR LF over filename, keeping what makes it
// the same file, as above. A symbolic link is followed and its target
// written; the link stays. A file with no write permission bit at all is
// never replaced, not even when the system would let this process do it
// (error 70). Failures are RuntimeErrors with the numbers of
// runtime/system_error.h.
void SaveString(const std::filesystem::path& filename, std::string_view textToSave);

#ifndef _WIN32
// How the new file is made: unnamed (O_TMPFILE) and named only once whole,
// or named from the start, as where the file system has no unnamed files.
// SaveString tries Unnamed first; this overload lets the tests choose.
enum class TempFile { Unnamed, Named };
void SaveString(const std::filesystem::path& filename, std::string_view textToSave, TempFile first);
#endif

} // namespace CharFile
