#include "runtime/integer.h"

#include "runtime/error.h"

std::int16_t CheckedInt16(std::int64_t v)
{
    if (v < INT16_MIN || v > INT16_MAX)
        throw RuntimeError(Err::Overflow);
    return static_cast<std::int16_t>(v);
}

std::int64_t ReadInteger(std::string_view text, std::int64_t min, std::int64_t max)
{
    constexpr std::string_view blanks = " \t";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        throw RuntimeError(Err::TypeMismatch);
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);

    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        throw RuntimeError(Err::TypeMismatch);

    // Accumulate as a negative number so that the lowest value fits; stop
    // counting once the magnitude is beyond any 64-bit range we could need.
    bool tooLarge = false;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            throw RuntimeError(Err::TypeMismatch);
        if (value < (INT64_MIN + 9) / 10)
            tooLarge = true;
        else
            value = value * 10 - (c - '0');
    }
    if (tooLarge)
        throw RuntimeError(Err::Overflow);
    if (!negative) {
        if (value == INT64_MIN)
            throw RuntimeError(Err::Overflow);
        value = -value;
    }
    if (value < min || value > max)
        throw RuntimeError(Err::Overflow);
    return value;
}
