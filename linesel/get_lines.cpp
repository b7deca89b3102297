#include "linesel/get_lines.h"

#include <algorithm>

#include "linesel/line_table.h"
#include "runtime/error.h"
#include "runtime/integer.h"

namespace GetLines {
namespace {

// Hands each entry of list, first to last, to onRange(lower, upper) when it
// holds a "-" (split at the first one) or to onSingle(text) when not.
template <typename OnRange, typename OnSingle>
void forEachEntry(std::string_view list, OnRange onRange, OnSingle onSingle)
{
    for (;;) {
        const auto comma = list.find(',');
        const auto entry = list.substr(0, comma);
        const auto dash = entry.find('-');
        if (dash == std::string_view::npos)
            onSingle(entry);
        else
            onRange(entry.substr(0, dash), entry.substr(dash + 1));
        if (comma == std::string_view::npos)
            return;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

std::int16_t LineListSize(std::string_view list)
{
    std::int64_t count = 0;
    forEachEntry(
        list,
        [&](std::string_view lowerText, std::string_view upperText) {
            const std::int16_t lower = ReadInt16(lowerText);
            const std::int16_t upper = ReadInt16(upperText);
            if (upper >= lower) {
                count += upper - lower + 1;
                // A range's 16-bit counter steps once past its upper end, so
                // an upper end of 32767 overflows after its values.
                static_cast<void>(Increment16(upper));
            }
        },
        [&](std::string_view) { ++count; });
    return CheckedInt16(count);
}

std::vector<std::int16_t> LineListNumbers(std::string_view list)
{
    const std::int16_t count = LineListSize(list);
    if (count == 0)
        throw RuntimeError(Err::SubscriptOutOfRange);

    std::vector<std::int16_t> numbers;
    numbers.reserve(static_cast<std::size_t>(count));
    forEachEntry(
        list,
        [&](std::string_view lowerText, std::string_view upperText) {
            // The first walk has read these ends, and no upper end is 32767.
            const int lower = ReadInt16(lowerText);
            const int upper = ReadInt16(upperText);
            for (int n = lower; n <= upper; ++n)
                numbers.push_back(static_cast<std::int16_t>(n));
        },
        [&](std::string_view text) { numbers.push_back(ReadInt16(text)); });
    return numbers;
}

std::vector<std::string> PickLines(const std::filesystem::path& file, std::string_view list)
{
    const LineTable table = ReadLineTable(file);
    std::vector<std::string> picked(static_cast<std::size_t>(LineListSize(list)) + 1);
    // Both calls succeeded on the same list, so numbers has one entry less
    // than picked.
    const std::vector<std::int16_t> numbers = LineListNumbers(list);
    for (std::size_t k = 0; k < numbers.size(); ++k)
        picked[k] = table.line(numbers[k]);
    return picked;
}

std::string GetLinesText(const std::filesystem::path& file, std::string_view list)
{
    static_cast<void>(LineListSize(list));
    const std::vector<std::string> picked = PickLines(file, list);
    // The join walks the picked list with a 16-bit index, which ends one past
    // the last entry: a list of 32767 numbers takes it past 32767.
    static_cast<void>(CheckedInt16(static_cast<std::int64_t>(picked.size())));

    const auto first = std::find_if(
        picked.begin(), picked.end(), [](const std::string& line) { return !line.empty(); });
    if (first == picked.end())
        return {};
    std::size_t size = first->size();
    for (auto it = first + 1; it != picked.end(); ++it)
        size += 2 + it->size();

    std::string text;
    text.reserve(size);
    text += *first;
    for (auto it = first + 1; it != picked.end(); ++it) {
        text += "\r\n";
        text += *it;
    }
    return text;
}

} // namespace GetLines
