// The line-list functions on any text: when both succeed, LineListNumbers
// holds exactly LineListSize numbers; the only failures are 6, 9 and 13, and
// LineListNumbers fails as LineListSize does wherever that one fails.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "linesel/get_lines.h"
#include "runtime/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view list(reinterpret_cast<const char*>(data), size);

    int sizeError = 0;
    std::int16_t count = -1;
    try {
        count = GetLines::LineListSize(list);
    } catch (const RuntimeError& e) {
        sizeError = e.number();
    }
    FUZZ_CHECK(sizeError == 0 || sizeError == Err::Overflow || sizeError == Err::TypeMismatch);

    int numbersError = 0;
    std::vector<std::int16_t> numbers;
    try {
        numbers = GetLines::LineListNumbers(list);
    } catch (const RuntimeError& e) {
        numbersError = e.number();
    }
    FUZZ_CHECK(numbersError == 0 || numbersError == Err::Overflow
        || numbersError == Err::SubscriptOutOfRange || numbersError == Err::TypeMismatch);

    if (sizeError != 0)
        FUZZ_CHECK(numbersError == sizeError);
    if (sizeError == 0 && numbersError == 0)
        FUZZ_CHECK(numbers.size() == static_cast<std::size_t>(count));
    if (numbersError == Err::SubscriptOutOfRange)
        FUZZ_CHECK(count == 0);
    return 0;
}
