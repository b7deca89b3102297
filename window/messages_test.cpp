// The words of the editor's boxes, made from charfile's outcomes.
#include "window/messages.h"

#include <gtest/gtest.h>

#include "runtime/error.h"

namespace {

TEST(Messages, InvalidFileAddsTheReasonAfterACr)
{
    const Message plain = Messages::InvalidFile({}, QStringLiteral("kyle.mpc"));
    EXPECT_EQ(plain.prompt, QStringLiteral("Invalid MPC File. Please open another."));
    EXPECT_EQ(plain.style, 16);
    EXPECT_EQ(plain.title, QStringLiteral("INVALID FILE DETECTED!"));
    EXPECT_EQ(Messages::InvalidFile(
                  { "Force Jump (line 9) holds no level from 0 to 4." }, QStringLiteral("kyle.mpc"))
                  .prompt,
        QStringLiteral("Invalid MPC File. Please open another.\r"
                       "Force Jump (line 9) holds no level from 0 to 4."));
    EXPECT_EQ(Messages::InvalidFile(
                  { "is not a regular file.", true }, QStringLiteral("Acad\u00e9mie.mpc"))
                  .prompt,
        QStringLiteral("Invalid MPC File. Please open another.\rAcad\u00e9mie.mpc is not a regular "
                       "file."));
}

// The prefix depends on the cause alone: a save refused because the file has
// gone reads as a write that found no file.
TEST(Messages, SaveErrorPrefixDependsOnTheCause)
{
    static const struct {
        int number;
        const char* prompt;
    } cases[] = {
        { 0, "Error - Invalid MPC File" },
        { Err::FileAlreadyOpen, "Error - File already open" },
        { Err::PathNotFound, "Error - Path not found" },
        { Err::PermissionDenied, "Unknown Error - Permission denied" },
        { Err::DiskFull, "Unknown Error - Disk full" },
        { Err::FileNotFound, "Unknown Error - File not found" },
        { Err::DeviceIO, "Unknown Error - Device I/O error" },
        { Err::PathFileAccess, "Unknown Error - Path/File access error" },
    };
    for (const auto& c : cases) {
        const std::string description
            = c.number == 0 ? "Invalid MPC File" : RuntimeError(c.number).description();
        const Message message = Messages::SaveError({ c.number, description });
        EXPECT_EQ(message.prompt, QString::fromLatin1(c.prompt)) << c.number;
        EXPECT_EQ(message.style, 48) << c.number;
        EXPECT_EQ(message.title, QStringLiteral("Error Saving")) << c.number;
    }
}

TEST(Messages, Line21IsTheFetchedTextInAPlainBox)
{
    const Message message = Messages::Line21("bin: 34 value: 0.000000\r\n");
    EXPECT_EQ(message.prompt, QStringLiteral("bin: 34 value: 0.000000\r\n"));
    EXPECT_EQ(message.style, 0);
    EXPECT_EQ(message.title, QString());
}

} // namespace
