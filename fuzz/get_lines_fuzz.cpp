// GetLinesText on any file bytes and any list. The input's first byte gives
// the list's length, the list follows, the file's bytes are the rest. The
// only failures of a readable file are 6, 9, 13 and 62; a result is empty
// or ends in CR LF; and for a list of one plain line number the result is
// exactly that line of the file as the line model reads it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/fuzz_support.h"
#include "linesel/get_lines.h"
#include "runtime/error.h"

namespace {

// The line number that list names when it is plain decimal digits alone.
std::optional<int> PlainNumber(std::string_view list)
{
    if (list.empty() || list.size() > 5
        || !std::all_of(list.begin(), list.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int number = std::stoi(std::string(list));
    return number <= 32767 ? std::optional(number) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t listSize = std::min<std::size_t>(data[0] % 32, size - 1);
    const std::string_view list(reinterpret_cast<const char*>(data) + 1, listSize);
    const std::string_view bytes(
        reinterpret_cast<const char*>(data) + 1 + listSize, size - 1 - listSize);
    const auto file = Fuzz::WriteScratch("lines.txt", bytes);

    int error = 0;
    std::string text;
    try {
        text = GetLines::GetLinesText(file, list);
    } catch (const RuntimeError& e) {
        error = e.number();
    }
    FUZZ_CHECK(error == 0 || error == Err::Overflow || error == Err::SubscriptOutOfRange
        || error == Err::TypeMismatch || error == Err::InputPastEnd);
    if (error == 0)
        FUZZ_CHECK(text.empty() || text.ends_with("\r\n"));

    if (const auto number = PlainNumber(list)) {
        const std::vector<std::string> lines = Fuzz::SplitLines(bytes);
        const auto index = static_cast<std::size_t>(*number);
        if (lines.empty())
            FUZZ_CHECK(error == Err::InputPastEnd);
        else if (index > lines.size())
            FUZZ_CHECK(error == Err::SubscriptOutOfRange);
        else if (index == lines.size() || lines[index].empty())
            FUZZ_CHECK(error == 0 && text.empty());
        else
            FUZZ_CHECK(error == 0 && text == lines[index] + "\r\n");
    }
    return 0;
}
