// The message boxes the editor shows: for each, its prompt, style and title,
// worded here from the data that charfile/ and desktop/ hand back. Every
// sentence the user reads is made in this file. Prompts are QStrings; a CR,
// or CR LF, in one starts a new line in the box.
#pragma once

#include <optional>
#include <string>

#include <QString>

#include "charfile/load.h"
#include "charfile/save.h"
#include "desktop/web_page.h"
#include "runtime/error.h"
#include "window/toolkit.h"

namespace Messages {

// "Invalid MPC File. Please open another.", a stop icon and "INVALID FILE
// DETECTED!". After a CR it says why: which line is at fault ("Line 1 does
// not begin with "version 1".", "Force Jump (line 9) holds no level from 0
// to 4.", a line too long), or, after fileName, why the file cannot be read
// at all ("kyle.mpc is empty.", "kyle.mpc has more than 32,767 lines.").
Message InvalidFile(const CharFile::Rejected& rejected, const QString& fileName);

// The line-21 text exactly as fetched, with no icon and no title.
Message Line21(const std::string& text);

// "Error Saving" with a warning icon. For a file that is no character file
// any more (no error) "Error - Invalid MPC File"; else "Error - " and the
// error's description for errors 55 and 76, "Unknown Error - " and the
// description for every other number.
Message SaveError(std::optional<int> error);

// SaveError for a save refused: "Error - Invalid MPC File" for a file that
// is no character file any more (its first line, or the file empty), and
// after a CR which row holds no level; the error of a file that cannot be
// read (after a CR, for fileName's more than 32,767 lines, that it has
// them), 75 for one that is no regular file; 6 for a line too long and 75
// for a file that kept changing, each with the reason after a CR, as
// InvalidFile words it for fileName.
Message SaveRefused(const CharFile::Refused& refused, const QString& fileName);

// SaveError for a write that failed, and after a CR what the file holds,
// where it is not as it was, or that nothing could be written safely.
Message SaveFailed(const CharFile::Failed& failed);

// The opener's failure: its description, a warning icon and "Error". For
// error 53 a second line says that no web browser or opener was found and
// names the opener that was tried.
Message WebError(const RuntimeError& error, Desktop::WebOpener opener = Desktop::WebPageOpener());

// A failure that no other box words (memory running out, a fault of the
// program): its description, a stop icon and "Error".
Message Failure(int error);

// The five lines of the About box, with no icon and no title.
Message About();

// The questions whether to save the changes to fileName first, before the
// window closes or another file is opened.
QString SaveBeforeClosing(const QString& fileName);
QString SaveBeforeOpening(const QString& fileName);

// Why the session's end waits while the question whether to save is shown,
// where the system says so (Windows' logout screen).
QString SessionWaits(const QString& fileName);

// The label of the button that goes on without saving, asked before
// closing or opening another file, given the Qt platform's name and its
// theme's own label: Windows' "Don't Save" (N its access key); where the
// theme's words name closing (GNOME's "Close without Saving"), words that
// name opening before opening; else the theme's.
QString DiscardLabel(SaveBefore before, const QString& platform, const QString& themeLabel);

// What the progress dialog of a long read says: "Reading kyle.mpc…",
// "Saving kyle.mpc…".
QString Reading(const QString& fileName);
QString Saving(const QString& fileName);

} // namespace Messages
