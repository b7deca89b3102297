/*
 * Turns the outcomes of reading, saving and opening links into the text, style and title of
 * message boxes, and words the save questions, the discard button and the progress captions. The
 * helpers in the unnamed namespace each give one sentence or fragment, and the functions after
 * them join these into a Message or a plain string. Nothing here shows a box or keeps state: the
 * result depends on the arguments alone. A carriage return separates the lines within a prompt.
 */
#include "window/messages.h"

#include "charfile/layout.h"
#include "charfile/snapshot.h"
#include "runtime/replace_file.h"
#include "runtime/text.h"
#include "window/toolkit.h"

namespace Messages {

namespace {

QString Description(int error)
{
    return FromCodePage(ErrorDescription(error));
}

QString LineTooLong(int line)
{
    return QStringLiteral("Line %1 is too long (over %2 KiB).")
        .arg(line + 1)
        .arg(CharFile::kMaxLineBytes / 1024);
}

// Only a file of more than 32,767 lines stops a read with an overflow; a
// line too long is named by its number instead.
QString TooManyLines(const QString& fileName)
{
    return fileName + QStringLiteral(" has more than 32,767 lines.");
}

// Why a file was rejected, in a sentence.
QString Reason(const CharFile::Rejected& rejected, const QString& fileName)
{
    using CharFile::Rejection;
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when a Rejection is added.
    switch (rejected.why) {
    case Rejection::NotVersion1:
        return QStringLiteral("Line 1 does not begin with \"version 1\".");
    case Rejection::NotRegularFile:
        return fileName + QStringLiteral(" is not a regular file.");
    case Rejection::Empty:
        return fileName + QStringLiteral(" is empty.");
    case Rejection::Unreadable:
        // Overflow is told apart first because its general description would not say that the
        // number of lines is the cause.
        if (rejected.error == Err::Overflow)
            return TooManyLines(fileName);
        return fileName + QStringLiteral(" cannot be read: ") + Description(rejected.error) + u'.';
    case Rejection::LineTooLong:
        return LineTooLong(rejected.line);
    case Rejection::RowHoldsNoLevel: {
        // rejected.row counts from 1 while the table counts from 0: row 1 is entry 0. A row of 0
        // or one past the table makes at() throw instead of reading outside it.
        const CharFile::ForcePower& row = CharFile::kForcePowers.at(rejected.row - 1);
        return QStringLiteral("%1 (line %2) holds no level from 0 to %3.")
            .arg(FromCodePage(row.caption))
            .arg(row.line + 1)
            .arg(row.highest);
    }
    case Rejection::KeepsChanging:
        return fileName
            + QStringLiteral(" kept changing while it was read: another program is writing it.");
    }
    return {};
}

// What a save that failed once it had begun writing left in the file.
QString WhatTheFileHolds(const CharFile::Failed& failed)
{
    // Tested before failed.left, so when no writer could be started this sentence is given
    // whatever left says.
    if (failed.noWriter)
        return QStringLiteral("No process could be started to write the change safely, so the "
                              "file is as it was.");
    switch (failed.left) {
    // Gives an empty string, which SaveFailed takes to mean that there is nothing to add.
    case FileLeft::AsItWas:
        break;
    case FileLeft::OldOrNew:
        return QStringLiteral("The file holds either its old levels or the new ones, never a mix; "
                              "open it again to see which.");
    case FileLeft::NewNotOnDisk:
        return QStringLiteral("The file holds the new levels, but they may not be on the disk.");
    case FileLeft::Mixed:
        return QStringLiteral("The file may hold a mix of its old levels and the new ones.");
    }
    return {};
}

} // namespace

Message InvalidFile(const CharFile::Rejected& rejected, const QString& fileName)
{
    return { QStringLiteral("Invalid MPC File. Please open another.\r")
            + Reason(rejected, fileName),
        MsgStyle::Critical, QStringLiteral("INVALID FILE DETECTED!") };
}

Message Line21(const std::string& text)
{
    return { FromCodePage(text), MsgStyle::Plain, {} };
}

// No error number means that the file's content was at fault. Two numbers get the plain "Error - "
// prefix; any other, Err::PathFileAccess for one, is worded as "Unknown Error - " and its
// description.
Message SaveError(std::optional<int> error)
{
    QString prompt;
    if (!error)
        prompt = QStringLiteral("Error - Invalid MPC File");
    else if (*error == Err::FileAlreadyOpen || *error == Err::PathNotFound)
        prompt = QStringLiteral("Error - ") + Description(*error);
    else
        prompt = QStringLiteral("Unknown Error - ") + Description(*error);
    return { prompt, MsgStyle::Warning, QStringLiteral("Error Saving") };
}

Message SaveRefused(const CharFile::Refused& refused, const QString& fileName)
{
    using CharFile::Rejection;
    const CharFile::Rejected& rejected = refused.rejected;
    // Takes the message by value and adds the reason on a line of its own; the cases that return
    // without it show the SaveError text alone.
    const auto because = [&](Message message) {
        message.prompt += u'\r' + Reason(rejected, fileName);
        return message;
    };
    switch (rejected.why) {
    // These two leave the switch for the final return, which says only that the MPC file is
    // invalid.
    case Rejection::NotVersion1:
    case Rejection::Empty:
        break;
    case Rejection::Unreadable:
        // Only a file of more than 32,767 lines stops a read with an overflow.
        if (rejected.error == Err::Overflow)
            return because(SaveError(rejected.error));
        // SaveError already describes this number, so adding the reason would say the same thing
        // twice.
        return SaveError(rejected.error);
    case Rejection::NotRegularFile:
        return SaveError(Err::PathFileAccess);
    case Rejection::RowHoldsNoLevel:
        return because(SaveError(std::nullopt));
    case Rejection::LineTooLong:
        return because(SaveError(Err::Overflow));
    case Rejection::KeepsChanging:
        return because(SaveError(Err::PathFileAccess));
    }
    return SaveError(std::nullopt);
}

Message SaveFailed(const CharFile::Failed& failed)
{
    Message message = SaveError(failed.error);
    // The extra line is added only when there is something to say, so a file left as it was gets
    // no trailing carriage return.
    if (const QString holds = WhatTheFileHolds(failed); !holds.isEmpty())
        message.prompt += u'\r' + holds;
    return message;
}

Message WebError(const RuntimeError& error, Desktop::WebOpener opener)
{
    QString prompt = Description(error.number());
    // Only this error means that no opener was found, so only here does the prompt name what was
    // tried; other errors keep their bare description.
    if (error.number() == Err::FileNotFound) {
        prompt += opener == Desktop::WebOpener::XdgOpen
            ? QStringLiteral("\rNo web browser or opener was found (tried xdg-open).")
            : QStringLiteral("\rNo web browser or opener was found (tried Windows' shell).");
    }
    return { prompt, MsgStyle::Warning, QStringLiteral("Error") };
}

Message Failure(int error)
{
    return { Description(error), MsgStyle::Critical, QStringLiteral("Error") };
}

Message About()
{
    return { QStringLiteral("Strevane by Marbek, made with C++ and Qt\r"
                            "All this does it read and write\r"
                            "to the Jedi Knight Multi Player\r"
                            "Character files\r"
                            "Nothing special, but I was bored..."),
        MsgStyle::Plain, {} };
}

QString SaveBeforeClosing(const QString& fileName)
{
    return QStringLiteral("Save the changes to %1 before closing?\r"
                          "If you don't save, the levels you have changed are lost.")
        .arg(fileName);
}

QString SaveBeforeOpening(const QString& fileName)
{
    return QStringLiteral("Save the changes to %1 before opening another file?\r"
                          "If you don't save, the levels you have changed are lost.")
        .arg(fileName);
}

QString SessionWaits(const QString& fileName)
{
    return QStringLiteral("Strevane is asking whether to save the changes to %1.").arg(fileName);
}

QString DiscardLabel(SaveBefore before, const QString& platform, const QString& themeLabel)
{
    // Checked first, so on Windows the label is the same before closing and before opening,
    // whatever the theme offers. The ampersand makes n the button's access key.
    if (platform == QLatin1String("windows"))
        return QStringLiteral("Do&n't Save");
    // The theme's wording speaks of closing, which would be wrong when another file is about to be
    // opened. The match is exact, so a translated or different label is returned unchanged.
    if (before == SaveBefore::Opening && themeLabel == QLatin1String("Close without Saving"))
        return QStringLiteral("Open without Saving");
    return themeLabel;
}

QString Reading(const QString& fileName)
{
    return QStringLiteral(u"Reading %1\u2026").arg(fileName);
}

QString Saving(const QString& fileName)
{
    return QStringLiteral(u"Saving %1\u2026").arg(fileName);
}

} // namespace Messages
