// main() for tests that need widgets: one QApplication for the whole run, on
// Qt's offscreen platform unless the environment names another, with a home
// folder of the run's own. This is the one place that makes the tests
// headless and keeps them out of the user's home folder (where Qt's dialogs
// keep their state, and a game may be installed), also when a test program
// is run by hand, by ctest's discovery or under Wine.
//
// --qt-scale-factor=N, taken out before Qt and GoogleTest see the rest, runs
// the tests with every pixel N times (QT_SCALE_FACTOR): Wine hands no QT_
// variable on to a Windows program, so the environment cannot carry it there.
#include <cmath>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QFont>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "runtime/test_support.h"

namespace {

constexpr const char kScaleOption[] = "--qt-scale-factor=";

void TakeScaleOption(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kScaleOption, sizeof kScaleOption - 1) == 0)
            qputenv("QT_SCALE_FACTOR", argv[i] + sizeof kScaleOption - 1);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

#ifdef _WIN32
// The offscreen platform of a Windows Qt knows no system font: it reads font
// files from QT_QPA_FONTDIR only and falls back to whichever family it finds
// first. Measured text is then only right with the system's font folder and
// the dialog font that the windows platform takes.
void UseTheSystemFontFolder()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        return;
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        qputenv("QT_QPA_FONTDIR",
            QDir(QString::fromWCharArray(windows, static_cast<int>(length)))
                .filePath(QStringLiteral("Fonts"))
                .toLocal8Bit());
}

void UseTheSystemDialogFont()
{
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return;
    const LOGFONTW& message = metrics.lfMessageFont;
    QFont font(QString::fromWCharArray(message.lfFaceName));
    // The height is in pixels at 96 dots an inch, negative for the em height.
    font.setPointSizeF(std::abs(message.lfHeight) * 72.0 / 96.0);
    QApplication::setFont(font);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    TakeScaleOption(argc, argv);
    const IsolatedHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    UseTheSystemFontFolder();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Strevane"));
#ifdef _WIN32
    if (QApplication::platformName() == QStringLiteral("offscreen"))
        UseTheSystemDialogFont();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
