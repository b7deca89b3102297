// Counting the LFs of a block of text: besides the copy from the disk cache
// this scan is the whole cost of a pass of the line reader, so it takes 32
// or 64 bytes a step on processors that can. Private to linesel.
#pragma once

#include <cstddef>

namespace GetLines {

// The LFs in data[0, size).
std::size_t CountLineFeeds(const char* data, std::size_t size);

// The same without the steps that only some processors have, so that a test
// proves them on any machine.
std::size_t CountLineFeedsBaseline(const char* data, std::size_t size);

} // namespace GetLines
