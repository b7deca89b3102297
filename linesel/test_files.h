// Test helpers for linesel: the text of many numbered lines. The helpers every
// module's tests share are in runtime/test_support.h.
#pragma once

#include <string>
#include <string_view>

// count lines "line 0", "line 1", ..., each ended by ending; the last one
// gets lastEnding.
inline std::string NumberedLines(int count, std::string_view ending, std::string_view lastEnding)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "line " + std::to_string(i);
        text += i + 1 < count ? ending : lastEnding;
    }
    return text;
}
