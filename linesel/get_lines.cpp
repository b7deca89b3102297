#include "linesel/get_lines.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "runtime/error.h"
#include "runtime/integer.h"

namespace GetLines {
namespace {

constexpr std::int16_t kMaxNumber = std::numeric_limits<std::int16_t>::max();

// Hands each entry of list, first to last, to onRange(lower, upper) when it
// holds a "-" (split at the first one) or to onSingle(text) when not.
template <typename OnRange, typename OnSingle>
void ForEachEntry(std::string_view list, OnRange onRange, OnSingle onSingle)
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

// The line table of a file with the lines of a list kept, and the list's
// numbers, each within the table.
struct Picked {
    LineTable table;
    std::vector<std::int16_t> numbers;
};

// Failures come in a fixed order: the file's, then the list's own, then a
// number outside the table. The numbers are worked out before the file is
// read so that only their lines are kept, and a failure of the list waits.
Picked ReadPicked(const std::filesystem::path& file, std::string_view list)
{
    std::vector<std::int16_t> numbers;
    std::exception_ptr listFailure;
    try {
        numbers = LineListNumbers(list);
    } catch (const RuntimeError&) {
        listFailure = std::current_exception();
    }
    LineTable table = ReadLineTable(file, numbers);
    if (listFailure)
        std::rethrow_exception(listFailure);
    for (const std::int16_t n : numbers) {
        if (n < 0 || n > table.count())
            throw RuntimeError(Err::SubscriptOutOfRange);
    }
    return { std::move(table), std::move(numbers) };
}

} // namespace

std::int16_t LineListSize(std::string_view list)
{
    std::int64_t count = 0;
    ForEachEntry(
        list,
        [&](std::string_view lowerText, std::string_view upperText) {
            const std::int16_t lower = ReadInt16(lowerText);
            const std::int16_t upper = ReadInt16(upperText);
            if (upper >= lower) {
                // A range may not end at 32767.
                if (upper == kMaxNumber)
                    throw RuntimeError(Err::Overflow);
                count += upper - lower + 1;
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
    ForEachEntry(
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
    const Picked picked = ReadPicked(file, list);
    std::vector<std::string> lines(picked.numbers.size() + 1);
    for (std::size_t k = 0; k < picked.numbers.size(); ++k)
        lines[k] = picked.table.line(picked.numbers[k]);
    return lines;
}

std::string GetLinesText(const std::filesystem::path& file, std::string_view list)
{
    static_cast<void>(LineListSize(list));
    const Picked picked = ReadPicked(file, list);
    // The join takes at most 32766 numbers.
    if (picked.numbers.size() >= static_cast<std::size_t>(kMaxNumber))
        throw RuntimeError(Err::Overflow);

    const auto line = [&](std::int16_t n) { return picked.table.line(n); };
    const auto first = std::find_if(picked.numbers.begin(), picked.numbers.end(),
        [&](std::int16_t n) { return !line(n).empty(); });
    std::size_t size = 0;
    for (auto it = first; it != picked.numbers.end(); ++it)
        size += line(*it).size() + 2;

    std::string text;
    text.reserve(size);
    for (auto it = first; it != picked.numbers.end(); ++it) {
        text += line(*it);
        text += "\r\n";
    }
    return text;
}

std::string LineText(const LineTable& table, std::int16_t n)
{
    const std::string_view line = table.line(n);
    std::string text;
    if (!line.empty()) {
        text.reserve(line.size() + 2);
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace GetLines
