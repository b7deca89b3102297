/*
 * Turns argv into either an exit code, when there is nothing more to do, or the file to open at
 * start. A short-lived core application decodes the arguments and a parser sorts them. Errors are
 * handled first, then help, the longer help and the version, each of which prints its text and
 * returns at once. What remains is an ordinary start, and its file name goes through ArgumentPath.
 */
#include "window/command_line.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "runtime/text.h"

namespace {

// Differs from the 0 that help and version give, so a script can tell a refused command line from
// an answered one.
constexpr int kUsageError = 2;

void Print(std::FILE* stream, const QString& text)
{
    // The converted bytes are a temporary that lives until the end of this statement, long enough
    // for fputs to read them.
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Plain C strings let the table be constexpr. They are read as Latin-1 where they are used, so the
// texts must keep to that.
struct QtOption {
    const char* name;
    const char* value; // the value's name; null for a switch
    const char* description;
};

// The options that QGuiApplication, QApplication and the X11 platform take
// from the command line themselves. Qt also reads each with two dashes.
constexpr QtOption kQtOptions[] = {
    { "platform", "name[:options]", "The platform plugin (xcb, wayland, offscreen, ...)." },
    { "platformpluginpath", "path", "A folder to look for platform plugins in." },
    { "platformtheme", "name", "The platform theme (gtk3, xdgdesktopportal, ...)." },
    { "plugin", "plugin", "Loads an additional plugin." },
    { "qwindowgeometry", "geometry", "The first window's geometry, as WxH+X+Y." },
    { "qwindowicon", "icon", "The windows' default icon." },
    { "qwindowtitle", "title", "The first window's title." },
    { "reverse", nullptr, "Lays the window out from right to left." },
    { "session", "id", "The session to restore (from the session manager)." },
    { "style", "style", "The widget style (fusion, windows, ...)." },
    { "stylesheet", "file", "A style sheet to apply." },
    { "widgetcount", nullptr, "Prints how many widgets were made at the end." },
    { "qmljsdebugger", "options", "Qt's QML debugger (not used here)." },
    { "display", "display", "X11: the X display to use, instead of DISPLAY." },
    { "geometry", "geometry", "X11: the same as -qwindowgeometry." },
    { "name", "name", "X11: the resource name of the windows." },
    { "nograb", nullptr, "X11: never grab the mouse or the keyboard." },
    { "dograb", nullptr, "X11: grab even under a debugger." },
};

// Qt's options as Qt spells them, with one dash, for --help-all.
QString QtOptionsHelp()
{
    // The option is padded to 29 characters and a space follows, so descriptions line up after
    // column 30. "  -qwindowgeometry <geometry>" fills the 29 exactly; a longer option would not
    // be cut but would push its description to the right.
    constexpr int kColumn = 30;
    QString text = QStringLiteral("\nQt's options (also with two dashes):\n");
    for (const QtOption& qt : kQtOptions) {
        QString option = QStringLiteral("  -") + QString::fromLatin1(qt.name);
        if (qt.value)
            option += QStringLiteral(" <%1>").arg(QString::fromLatin1(qt.value));
        text += option.leftJustified(kColumn - 1) + QLatin1Char(' ')
            + QString::fromLatin1(qt.description) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

// Qt allows one application object at a time, so none may exist when this is called. The one made
// here ends with the function, and the caller can then make its own.
CommandLine ReadCommandLine(int argc, char* argv[])
{
    // Only a core application: it decodes the arguments and names the
    // program in the usage line, and needs no display.
    const QCoreApplication core(argc, argv);

    QCommandLineParser parser;
    // Qt's options are words after a single dash ("-platform"), not letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Edits the force powers of a Jedi Knight multiplayer character."));
    const QCommandLineOption help(
        { QStringLiteral("?"), QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({ QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("Show the version and exit."));
    const QCommandLineOption helpAll(
        QStringLiteral("help-all"), QStringLiteral("Show this help with Qt's options and exit."));
    parser.addOption(help);
    parser.addOption(helpAll);
    parser.addOption(version);
    // The parser refuses options it has not been told of, so without these entries "-platform
    // offscreen" would end as a usage error.
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(
            QString::fromLatin1(qt.name), QString::fromLatin1(qt.description));
        // The value name makes the parser take the next argument as the option's value; without
        // it, "offscreen" in "-platform offscreen" would count as FILE.
        if (qt.value)
            option.setValueName(QString::fromLatin1(qt.value));
        // Listed by --help-all only.
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("FILE"),
        QStringLiteral("The character file (.mpc) to open at start."), QStringLiteral("[FILE]"));

    const QString program = QFileInfo(QCoreApplication::arguments().constFirst()).fileName();
    QString error;
    // parse() only reports failure, where process() would print and end the program itself. Two
    // files are refused only if no help or version is asked for, so "--help a b" still shows the
    // help.
    if (!parser.parse(QCoreApplication::arguments()))
        error = parser.errorText();
    else if (!parser.isSet(help) && !parser.isSet(helpAll) && !parser.isSet(version)
        && parser.positionalArguments().size() > 1)
        error = QStringLiteral("Only one file can be opened.");
    // Comes before the help options: an unknown option beside --help still gives the error and the
    // usage exit code, with the help text on stderr.
    if (!error.isEmpty()) {
        Print(
            stderr, program + QStringLiteral(": ") + error + QLatin1Char('\n') + parser.helpText());
        return { kUsageError, {} };
    }
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        return { 0, {} };
    }
    if (parser.isSet(helpAll)) {
        Print(stdout, parser.helpText() + QtOptionsHelp());
        return { 0, {} };
    }
    if (parser.isSet(version)) {
        // Both values are static properties of QCoreApplication that nothing here sets, so they
        // must be set before this call.
        Print(stdout,
            QCoreApplication::applicationName() + QLatin1Char(' ')
                + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return { 0, {} };
    }
    // No exit code means that the program goes on. Without a file the name stays empty and skips
    // ArgumentPath, which on Linux would turn an empty name into the current folder. The last
    // value tells whether a platform or an X display was named.
    const QStringList files = parser.positionalArguments();
    // The open dialog hands over full paths; so does the command line.
    return { std::nullopt, files.isEmpty() ? QString() : ArgumentPath(files[0], argc, argv),
        parser.isSet(QStringLiteral("platform")) || parser.isSet(QStringLiteral("display")) };
}
