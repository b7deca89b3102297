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
//
// Failures are RuntimeErrors with the numbers of runtime/system_error.h; the
// window shows them in the "Error Saving" box.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace CharFile {

// The "Error Saving" box: style 48 (warning icon) and this title.
inline constexpr std::string_view kSaveErrorTitle = "Error Saving";
inline constexpr int kSaveErrorStyle = 48;

// The cause shown when line 0 no longer passes the version check.
inline constexpr std::string_view kInvalidMpcCause = "Invalid MPC File";

// Writes textToSave followed by CR LF over filename, keeping what makes it
// the same file, as above. A symbolic link is followed and its target
// written; the link stays. A file with no write permission bit at all is
// never replaced, not even when the system would let this process do it
// (error 70). A missing folder is error 76; a short write, failed flush or
// failed replace takes its number from errno.
void SaveString(const std::filesystem::path& filename, std::string_view textToSave);

#ifndef _WIN32
// How the new file is made: unnamed (O_TMPFILE) and named only once whole,
// or named from the start, as where the file system has no unnamed files.
// SaveString tries Unnamed first; this overload lets the tests choose.
enum class TempFile { Unnamed, Named };
void SaveString(const std::filesystem::path& filename, std::string_view textToSave, TempFile first);
#endif

// The "Error Saving" prompt for error number: "Error - " and the description
// for 55 and 76, "Unknown Error - " and the description for every other.
std::string SaveErrorPrompt(int number);

// Whether file may still be saved over. A save must not recreate a file that
// has gone or overwrite one that is no character file any more: nothing when
// line 0 can be fetched and passes the version check, else the "Error
// Saving" prompt, "Error - " and the cause: the fetch's error description
// ("File not found", "Permission denied", ...) or "Invalid MPC File".
std::optional<std::string> SaveRefusal(const std::filesystem::path& file);

} // namespace CharFile
