#include "window/messages.h"

#include "runtime/text.h"
#include "window/toolkit.h"

namespace Messages {

Message InvalidFile(const CharFile::Rejected& rejected, const QString& fileName)
{
    QString prompt = QStringLiteral("Invalid MPC File. Please open another.");
    if (rejected.namesFile)
        prompt += u'\r' + fileName + u' ' + FromCodePage(rejected.reason);
    else if (!rejected.reason.empty())
        prompt += u'\r' + FromCodePage(rejected.reason);
    return { prompt, MsgStyle::Critical, QStringLiteral("INVALID FILE DETECTED!") };
}

Message Line21(const std::string& text)
{
    return { FromCodePage(text), MsgStyle::Plain, {} };
}

Message SaveError(const CharFile::SaveProblem& problem)
{
    const bool known = problem.number == 0 || problem.number == Err::FileAlreadyOpen
        || problem.number == Err::PathNotFound;
    return { (known ? QStringLiteral("Error - ") : QStringLiteral("Unknown Error - "))
            + FromCodePage(problem.description),
        MsgStyle::Warning, QStringLiteral("Error Saving") };
}

Message WebError(const RuntimeError& error)
{
    return { FromCodePage(error.description()), MsgStyle::Warning, QStringLiteral("Error") };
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

} // namespace Messages

void Show(Toolkit& toolkit, const Message& message)
{
    toolkit.MsgBox(message.prompt, message.style, message.title);
}
