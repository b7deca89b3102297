// Replacing a file's contents without ever damaging it. Normally a whole new
// file is written beside the old one, flushed, and put in the old one's place
// in one step, so that the name holds the old contents or the new ones at
// every moment. The new file keeps what makes the old one the same file: its
// permission bits and, on POSIX systems, its owner and group (where this
// process may set them) and extended attributes, ACLs among them. There a
// file with more than one hard link, or one in a folder this user cannot
// write to, is rewritten where it is instead, once room for the new bytes has
// been reserved.
//
// A failure before any byte of the old file changes leaves it byte for byte
// as it was and nothing open, so the next attempt, once the cause is gone,
// works. A replace killed part-way may leave a file named like
// "kyle.mpc.strevane-save-AbC123" beside the file: a copy of what was being
// written, never the file itself.
#pragma once

#include <filesystem>
#include <string_view>

// Makes path hold exactly bytes, as above. A symbolic link is followed and
// its target replaced; the link stays. A missing file is made. A file with no
// write permission bit at all is never replaced, not even where the system
// would let this process do it: error 70. Failures are RuntimeErrors with the
// numbers of runtime/system_error.h.
void ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);
