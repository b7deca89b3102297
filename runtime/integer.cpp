/*
 * Narrows 64-bit values and parses decimal text, raising an error where the result would wrap or
 * text would be left over.
 */
#include "runtime/integer.h"

#include <charconv>

#include "runtime/error.h"

std::int16_t CheckedInt16(std::int64_t v)
{
    if (v < INT16_MIN || v > INT16_MAX)
        throw RuntimeError(Err::Overflow);
    return static_cast<std::int16_t>(v);
}

std::int64_t ReadInteger(std::string_view text, std::int64_t min, std::int64_t max)
{
    constexpr std::string_view kBlanks = " \t";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        throw RuntimeError(Err::TypeMismatch);
    text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);

    // from_chars reads a minus sign but no plus sign.
    if (text.front() == '+') {
        // Without the check for a minus, "+-1" would be read as -1.
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-')
            throw RuntimeError(Err::TypeMismatch);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Tested before the range: from_chars consumes all the digits even when the value does not
    // fit, so a long number followed by letters is a TypeMismatch and digits alone are an
    // Overflow.
    if (error == std::errc::invalid_argument || end != text.data() + text.size())
        throw RuntimeError(Err::TypeMismatch);
    if (error == std::errc::result_out_of_range || value < min || value > max)
        throw RuntimeError(Err::Overflow);
    return value;
}
