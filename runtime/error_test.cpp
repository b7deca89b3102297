/*
 * Checks that a RuntimeError keeps its number and takes its wording from the table, or the generic
 * wording for a number the table lacks.
 */
#include "runtime/error.h"

#include <gtest/gtest.h>

TEST(RuntimeError, CarriesNumberAndItsWording)
{
    // Plain numbers instead of the Err constants, so that changing a constant's value makes the
    // test fail.
    static const struct {
        int number;
        const char* description;
    } cases[] = {
        { 5, "Invalid procedure call or argument" },
        { 6, "Overflow" },
        { 9, "Subscript out of range" },
        { 13, "Type mismatch" },
        { 53, "File not found" },
        { 55, "File already open" },
        { 57, "Device I/O error" },
        { 61, "Disk full" },
        { 62, "Input past end of file" },
        { 70, "Permission denied" },
        { 75, "Path/File access error" },
        { 76, "Path not found" },
        { 380, "Invalid property value" },
    };
    for (const auto& c : cases) {
        const RuntimeError e(c.number);
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.description(), c.description) << c.number;
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(e.what(), c.description) << c.number;
    }
}

TEST(RuntimeError, UnknownNumberHasGenericWording)
{
    EXPECT_EQ(RuntimeError(1234).description(), "Application-defined or object-defined error");
}
