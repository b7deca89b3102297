/*
 * Checks both edges of the 16-bit range and the first value beyond each, then the text forms
 * ReadInt16 accepts or rejects.
 */
#include "runtime/integer.h"

#include "runtime/error.h"
#include "runtime/test_support.h"

#include <gtest/gtest.h>

TEST(CheckedInt16, RaisesOverflowOutsideRange)
{
    EXPECT_EQ(CheckedInt16(-32768), -32768);
    EXPECT_EQ(CheckedInt16(32767), 32767);
    EXPECT_EQ(ErrorOf([] { CheckedInt16(32768); }), Err::Overflow);
    EXPECT_EQ(ErrorOf([] { CheckedInt16(-32769); }), Err::Overflow);
}

TEST(ReadInt16, ReadsOrRaises)
{
    static const struct {
        const char* text;
        int value; // when error == 0
        // 0 when the text is read. Overflow arises in two ways: 23 nines do not fit 64 bits, so
        // the parse itself reports it, while -9223372036854775808 parses and then fails the 16-bit
        // limits.
        int error;
    } cases[] = {
        { "7", 7, 0 },
        { " 4 ", 4, 0 },
        { "\t12\t", 12, 0 },
        { "-1", -1, 0 },
        { "+3", 3, 0 },
        { "007", 7, 0 },
        { "32767", 32767, 0 },
        { "-32768", -32768, 0 },
        { "", 0, Err::TypeMismatch },
        { "   ", 0, Err::TypeMismatch },
        { "abc", 0, Err::TypeMismatch },
        { "1 2", 0, Err::TypeMismatch },
        { "-", 0, Err::TypeMismatch },
        { "+-1", 0, Err::TypeMismatch },
        { "3.5", 0, Err::TypeMismatch },
        { "32768", 0, Err::Overflow },
        { "-32769", 0, Err::Overflow },
        { "40000", 0, Err::Overflow },
        { "99999999999999999999999", 0, Err::Overflow },
        { "-9223372036854775808", 0, Err::Overflow },
    };
    for (const auto& c : cases) {
        int value = 0;
        // ErrorOf hands back the error as a number, so good and bad texts share one loop; value is
        // compared only when there was no error.
        const int error = ErrorOf([&] { value = ReadInt16(c.text); });
        EXPECT_EQ(error, c.error) << '"' << c.text << '"';
        if (c.error == 0) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}
