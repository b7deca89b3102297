// The message boxes the editor shows: for each, its prompt, style and title,
// made from what charfile/ and desktop/ hand back. Prompts are QStrings; a
// CR, or CR LF, in one starts a new line in the box.
#pragma once

#include <string>

#include <QString>

#include "charfile/load.h"
#include "charfile/save.h"
#include "runtime/error.h"

class Toolkit;

struct Message {
    QString prompt;
    int style = 0; // an OK button alone
    QString title; // empty: the application title
};

namespace Messages {

// "Invalid MPC File. Please open another.", and after a CR the reason, when
// there is one, after fileName when it names the file; a stop icon and
// "INVALID FILE DETECTED!".
Message InvalidFile(const CharFile::Rejected& rejected, const QString& fileName);

// The line-21 text exactly as fetched, with no icon and no title.
Message Line21(const std::string& text);

// "Error Saving" with a warning icon: "Error - " and the description for a
// file that is no character file any more and for errors 55 and 76,
// "Unknown Error - " and the description for every other number.
Message SaveError(const CharFile::SaveProblem& problem);

// The opener's failure: its description, a warning icon and "Error".
Message WebError(const RuntimeError& error);

// The five lines of the About box, with no icon and no title.
Message About();

} // namespace Messages

void Show(Toolkit& toolkit, const Message& message);
