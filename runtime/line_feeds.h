// Counting the LFs of a block of text: besides the copy from the disk cache
// this scan is the whole cost of a pass of the line reader, so it takes 32
// or 64 bytes a step on processors that can (measured on the line reader's
// benchmark: 3.7 times std::count's speed on a file of 32767 short lines,
// 2.5 times on one 200 MB line). Private to the line reader.
#pragma once

#include <cstddef>

// The LFs in data[0, size).
std::size_t CountLineFeeds(const char* data, std::size_t size);

// The same without the steps that only some processors have, so that a test
// proves them on any machine.
std::size_t CountLineFeedsBaseline(const char* data, std::size_t size);
