// Whole numbers that never wrap: a value outside 16 bits raises Overflow
// (error 6) instead, and text is read as a number the one way the program
// knows (spaces around it ignored, plain decimal digits, an optional sign).
#pragma once

#include <cstdint>
#include <string_view>

// v as a 16-bit signed integer; Overflow when it lies outside -32768..32767.
std::int16_t CheckedInt16(std::int64_t v);

// The number that text denotes. Spaces and tabs around it are ignored; empty
// text, spaces only, or anything but an optional "+"/"-" followed by decimal
// digits raise TypeMismatch (error 13); a value outside [min, max] raises
// Overflow (error 6).
std::int64_t ReadInteger(std::string_view text, std::int64_t min, std::int64_t max);

inline std::int16_t ReadInt16(std::string_view text)
{
    return static_cast<std::int16_t>(ReadInteger(text, INT16_MIN, INT16_MAX));
}
