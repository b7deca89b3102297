// Composing a character file's text for a save, in the fixed 23-line layout:
// lines 0 to 4 as the file holds them when the save begins, an empty line,
// "forcepowers:", the fifteen entries and "spendable stars: 0.000000". The
// composed text lacks the final CR LF, which the write adds.
//
// lineEnd is the window's composing line end (its Weirdchar text, a LF).
// The only CRs of the result are those the head lines bring along. Texts are
// bytes in code page 1252.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "charfile/layout.h"
#include "charfile/snapshot.h"

namespace CharFile {

// Lines 0 to 6 of the saved file, the head lines taken from file as one read
// found it: lines 0, 1, 2 and 4 keep the CR of the fetched CR LF, line 3
// keeps neither. A head line that is empty, missing or cannot be read gives
// an empty part, so only lineEnd follows it. Never fails.
std::string GetTopPart(const Snapshot& file, std::string_view lineEnd);

// Lines 7 to 21: "bin: 20 value: " to "bin: 34 value: ", each row's level in
// decimal digits, ".000000" and lineEnd.
std::string GetFPLevs(const Levels& levels, std::string_view lineEnd);

// GetTopPart, GetFPLevs and "spendable stars: 0.000000", joined.
std::string ComposeText(const Snapshot& file, const Levels& levels, std::string_view lineEnd);

} // namespace CharFile
