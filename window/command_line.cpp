#include "window/command_line.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "runtime/text.h"

namespace {

constexpr int kUsageError = 2;

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

CommandLine ReadCommandLine(int argc, char* argv[])
{
    // Only a core application: it decodes the arguments and names the
    // program in the usage line, and needs no display.
    const QCoreApplication core(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Edits the force powers of a Jedi Knight multiplayer character."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({ QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"),
        QStringLiteral("The character file (.mpc) to open at start."), QStringLiteral("[FILE]"));

    const QString program = QFileInfo(QCoreApplication::arguments().constFirst()).fileName();
    QString error;
    if (!parser.parse(QCoreApplication::arguments()))
        error = parser.errorText();
    else if (!parser.isSet(help) && !parser.isSet(version)
        && parser.positionalArguments().size() > 1)
        error = QStringLiteral("Only one file can be opened.");
    if (!error.isEmpty()) {
        Print(
            stderr, program + QStringLiteral(": ") + error + QLatin1Char('\n') + parser.helpText());
        return { kUsageError, {} };
    }
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        return { 0, {} };
    }
    if (parser.isSet(version)) {
        Print(stdout,
            QCoreApplication::applicationName() + QLatin1Char(' ')
                + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return { 0, {} };
    }
    const QStringList files = parser.positionalArguments();
    // The open dialog hands over full paths; so does the command line.
    return { std::nullopt, files.isEmpty() ? QString() : ArgumentPath(files[0], argc, argv) };
}
