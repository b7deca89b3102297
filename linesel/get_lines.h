// GetLines: names lines of a text file by a short text, the line list, and
// returns them. A line list is entries separated by commas, each a single
// 0-based line number ("7") or a range of two joined by "-" ("3-5"); its
// numbers come in the order written, ranges ascending, repeats kept.
//
// A line ends at LF; a CR right before that LF belongs to the line end, and
// any other CR stays in the line's text. The file is read afresh on every
// call and nothing is kept. Every failure is a RuntimeError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "linesel/line_table.h"

namespace GetLines {

// How many line numbers the list denotes. Reads the ends of ranges as
// numbers (error 13 when one is empty or no number, 6 when out of range) but
// never the text of a single entry, which counts one whatever it holds. A
// range may not end at 32767, and a list denotes at most 32767 numbers:
// error 6.
std::int16_t LineListSize(std::string_view list);

// The numbers of the list, in order. The first walk counts them exactly as
// LineListSize does, with its failures (more than 32767 numbers included);
// a list that denotes no number is then error 9; single entries are read
// only in a second walk (13 or 6), after every range end.
std::vector<std::int16_t> LineListNumbers(std::string_view list);

// Entry k is the line of the k-th number of the list; the list has one entry
// more than LineListSize(list), the last one empty. A line number equal to
// the file's line count picks an empty line; below 0 or beyond it: error 9.
// Failures come in this order: the file's (ReadLineTable's; it is read
// twice), the list's own, numbers beyond the file. Only the picked lines are
// kept in memory.
std::vector<std::string> PickLines(const std::filesystem::path& file, std::string_view list);

// The picked lines from the first non-empty one on, each followed by CR LF;
// empty text when all are empty. The list is sized before the file is
// opened, so a malformed range end or more than 32767 numbers fail first.
// The join takes at most 32766 numbers: a list of 32767 is error 6.
std::string GetLinesText(const std::filesystem::path& file, std::string_view list);

// What GetLinesText gives for the single line number n of a file whose table
// was read before (n kept): line n followed by CR LF, empty text for an empty
// line or for n equal to the line count, error 9 beyond.
std::string LineText(const LineTable& table, std::int16_t n);

} // namespace GetLines
