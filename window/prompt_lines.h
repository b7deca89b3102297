// A prompt's line breaks as a box shows them: the program's prompts break
// lines with CR or CR LF (a line of a character file brings its CR LF
// along), and Qt breaks them at LF alone.
#pragma once

#include <QString>

// The prompt with each CR LF and each lone CR turned into a LF.
inline QString PromptLines(const QString& prompt)
{
    QString lines = prompt;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}
