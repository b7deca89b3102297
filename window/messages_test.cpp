// The words of the editor's boxes, made from charfile's outcomes.
#include "window/messages.h"

#include <gtest/gtest.h>

#include "runtime/error.h"

namespace {

using CharFile::Rejected;
using CharFile::Rejection;

// Each row pairs one rejection with the sentence expected after the CR. Reasons about a line or a
// row stand without the file name, while reasons about the file as a whole begin with it.
TEST(Messages, InvalidFileSaysWhyAfterACr)
{
    const QString invalid = QStringLiteral("Invalid MPC File. Please open another.");
    // The é lies outside ASCII, so the rows that carry the name also check that it reaches the
    // prompt unchanged.
    const QString name = QStringLiteral("Acad\u00e9mie.mpc");
    const struct {
        Rejected rejected;
        QString reason;
    } cases[] = {
        { { Rejection::NotVersion1 }, QStringLiteral("Line 1 does not begin with \"version 1\".") },
        { { Rejection::NotRegularFile }, name + QStringLiteral(" is not a regular file.") },
        { { Rejection::Empty }, name + QStringLiteral(" is empty.") },
        { { Rejection::Unreadable, Err::FileNotFound },
            name + QStringLiteral(" cannot be read: File not found.") },
        { { Rejection::Unreadable, Err::PermissionDenied },
            name + QStringLiteral(" cannot be read: Permission denied.") },
        { { Rejection::Unreadable, Err::OutOfMemory },
            name + QStringLiteral(" cannot be read: Out of memory.") },
        { { Rejection::Unreadable, Err::Overflow },
            name + QStringLiteral(" has more than 32,767 lines.") },
        { { .why = Rejection::LineTooLong, .line = 0 },
            QStringLiteral("Line 1 is too long (over 64 KiB).") },
        { { Rejection::RowHoldsNoLevel, 0, 1 },
            QStringLiteral("Force Level (line 8) holds no level from 0 to 8.") },
        { { Rejection::RowHoldsNoLevel, 0, 2 },
            QStringLiteral("Force Jump (line 9) holds no level from 0 to 4.") },
        { { Rejection::RowHoldsNoLevel, 0, 15 },
            QStringLiteral("Force Deadlysight (line 22) holds no level from 0 to 4.") },
        { { Rejection::KeepsChanging },
            name
                + QStringLiteral(
                    " kept changing while it was read: another program is writing it.") },
    };
    for (const auto& c : cases) {
        const Message message = Messages::InvalidFile(c.rejected, name);
        // The whole prompt is compared, so a missing CR, a CR LF or trailing text fails the row.
        // An EXPECT does not end the test, so the later rows still run, and the reason printed
        // tells which one failed.
        EXPECT_EQ(message.prompt, invalid + u'\r' + c.reason) << c.reason.toStdString();
        // 16 is the style of the stop icon; the save and web boxes below expect 48, the warning
        // icon.
        EXPECT_EQ(message.style, 16);
        EXPECT_EQ(message.title, QStringLiteral("INVALID FILE DETECTED!"));
    }
}

// The prefix depends on the cause alone: a save refused because the file has
// gone reads as a write that found no file.
TEST(Messages, SaveErrorPrefixDependsOnTheCause)
{
    static const struct {
        std::optional<int> error; // nothing: no character file any more
        // Only FileAlreadyOpen and PathNotFound keep the plain "Error - " among the numbered
        // errors. FileNotFound, close in meaning to PathNotFound, still gets "Unknown Error - ",
        // so the two must not be merged.
        const char* prompt;
    } cases[] = {
        { std::nullopt, "Error - Invalid MPC File" },
        { Err::FileAlreadyOpen, "Error - File already open" },
        { Err::PathNotFound, "Error - Path not found" },
        { Err::PermissionDenied, "Unknown Error - Permission denied" },
        { Err::DiskFull, "Unknown Error - Disk full" },
        { Err::FileNotFound, "Unknown Error - File not found" },
        { Err::DeviceIO, "Unknown Error - Device I/O error" },
        { Err::PathFileAccess, "Unknown Error - Path/File access error" },
    };
    for (const auto& c : cases) {
        const Message message = Messages::SaveError(c.error);
        // The expected texts are plain ASCII, so fromLatin1 turns each byte into one character and
        // lengths and CRs match exactly.
        EXPECT_EQ(message.prompt, QString::fromLatin1(c.prompt)) << c.prompt;
        EXPECT_EQ(message.style, 48) << c.prompt;
        EXPECT_EQ(message.title, QStringLiteral("Error Saving")) << c.prompt;
    }
}

// A save refused says why as a load would, where the first words do not.
TEST(Messages, SaveRefusedSaysWhy)
{
    // The expected prompts below spell this name out inside their literals, so changing it here
    // means changing them too.
    const QString name = QStringLiteral("kyle.mpc");
    const struct {
        Rejected rejected;
        const char* prompt;
    } cases[] = {
        { { Rejection::NotVersion1 }, "Error - Invalid MPC File" },
        { { Rejection::Empty }, "Error - Invalid MPC File" },
        { { Rejection::RowHoldsNoLevel, 0, 2 },
            "Error - Invalid MPC File\rForce Jump (line 9) holds no level from 0 to 4." },
        { { Rejection::Unreadable, Err::FileNotFound }, "Unknown Error - File not found" },
        { { Rejection::Unreadable, Err::PathNotFound }, "Error - Path not found" },
        { { Rejection::Unreadable, Err::Overflow },
            "Unknown Error - Overflow\rkyle.mpc has more than 32,767 lines." },
        { { Rejection::NotRegularFile }, "Unknown Error - Path/File access error" },
        { { .why = Rejection::LineTooLong, .line = 3 },
            "Unknown Error - Overflow\rLine 4 is too long (over 64 KiB)." },
        { { Rejection::KeepsChanging },
            "Unknown Error - Path/File access error\rkyle.mpc kept changing while it was read: "
            "another program is writing it." },
    };
    for (const auto& c : cases) {
        // The braces wrap the rejection in the Refused that SaveRefused takes, so the same kind of
        // value feeds both this test and the InvalidFile one.
        const Message message = Messages::SaveRefused({ c.rejected }, name);
        EXPECT_EQ(message.prompt, QString::fromLatin1(c.prompt)) << c.prompt;
        EXPECT_EQ(message.style, 48) << c.prompt;
        EXPECT_EQ(message.title, QStringLiteral("Error Saving")) << c.prompt;
    }
}

// A failed write says what the file holds wherever it is not as it was.
TEST(Messages, SaveFailedSaysWhatTheFileHolds)
{
    const struct {
        // The values are the error, what the file was left holding, and whether no process could
        // be started. The DiskFull row gives the error alone and expects no second line. The last
        // row leaves the file as it was yet expects one, so that flag brings a sentence by itself.
        CharFile::Failed failed;
        const char* prompt;
    } cases[] = {
        { { Err::DiskFull }, "Unknown Error - Disk full" },
        { { Err::DeviceIO, FileLeft::OldOrNew },
            "Unknown Error - Device I/O error\rThe file holds either its old levels or the new "
            "ones, never a mix; open it again to see which." },
        { { Err::DeviceIO, FileLeft::NewNotOnDisk },
            "Unknown Error - Device I/O error\rThe file holds the new levels, but they may not "
            "be on the disk." },
        { { Err::DeviceIO, FileLeft::Mixed },
            "Unknown Error - Device I/O error\rThe file may hold a mix of its old levels and the "
            "new ones." },
        { { Err::PathFileAccess, FileLeft::AsItWas, true },
            "Unknown Error - Path/File access error\rNo process could be started to write the "
            "change safely, so the file is as it was." },
    };
    for (const auto& c : cases) {
        const Message message = Messages::SaveFailed(c.failed);
        EXPECT_EQ(message.prompt, QString::fromLatin1(c.prompt)) << c.prompt;
        EXPECT_EQ(message.style, 48) << c.prompt;
        EXPECT_EQ(message.title, QStringLiteral("Error Saving")) << c.prompt;
    }
}

// Windows says "Don't Save" before either; a theme whose word names closing
// gets one that names opening before opening another file.
TEST(Messages, DiscardLabelFitsThePlatformAndTheQuestion)
{
    static const struct {
        // The question matters only where the theme's label names closing: "Close without Saving"
        // stays before closing and becomes "Open without Saving" before opening, whereas "Discard"
        // stays the same for both.
        SaveBefore before;
        // "windows" overrides the theme's label altogether. The xcb and wayland rows give the same
        // words for the same label, so the swap does not hang on one window system.
        const char* platform;
        const char* themeLabel;
        // The ampersand is Qt's mark for the access key, here N, and is part of the text compared.
        const char* label;
    } cases[] = {
        { SaveBefore::Closing, "windows", "Discard", "Do&n't Save" },
        { SaveBefore::Opening, "windows", "Discard", "Do&n't Save" },
        { SaveBefore::Closing, "xcb", "Close without Saving", "Close without Saving" },
        { SaveBefore::Opening, "xcb", "Close without Saving", "Open without Saving" },
        { SaveBefore::Opening, "wayland", "Close without Saving", "Open without Saving" },
        { SaveBefore::Closing, "xcb", "Discard", "Discard" },
        { SaveBefore::Opening, "xcb", "Discard", "Discard" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Messages::DiscardLabel(
                      c.before, QString::fromLatin1(c.platform), QString::fromLatin1(c.themeLabel)),
            QString::fromLatin1(c.label))
            << c.platform << " " << c.themeLabel;
    }
}

// Only a missing opener or browser gets the second line, naming the opener.
TEST(Messages, WebErrorNamesTheOpenerTriedWhenNothingOpensThePage)
{
    using Desktop::WebOpener;
    static const struct {
        int error;
        // Passed explicitly rather than left to the default argument, so both openers' wordings
        // are checked on whichever system runs the test.
        WebOpener opener;
        // The description stands without the "Error - " prefix of the save boxes. PermissionDenied
        // and InvalidCall come with an opener as well, yet their prompts must not name it.
        const char* prompt;
    } cases[] = {
        { Err::FileNotFound, WebOpener::XdgOpen,
            "File not found\rNo web browser or opener was found (tried xdg-open)." },
        { Err::FileNotFound, WebOpener::WindowsShell,
            "File not found\rNo web browser or opener was found (tried Windows' shell)." },
        { Err::PermissionDenied, WebOpener::WindowsShell, "Permission denied" },
        { Err::InvalidCall, WebOpener::XdgOpen, "Invalid procedure call or argument" },
    };
    for (const auto& c : cases) {
        // RuntimeError is built from the number alone, so the description in the prompt has to
        // follow from that number.
        const Message message = Messages::WebError(RuntimeError(c.error), c.opener);
        EXPECT_EQ(message.prompt, QString::fromLatin1(c.prompt)) << c.prompt;
        EXPECT_EQ(message.style, 48) << c.prompt;
        EXPECT_EQ(message.title, QStringLiteral("Error")) << c.prompt;
    }
}

} // namespace
