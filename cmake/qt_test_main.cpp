// main() for tests that need widgets: one QApplication for the whole run.
//
// --qt-scale-factor=N, taken out before Qt and GoogleTest see the rest, runs
// the tests with every pixel N times (QT_SCALE_FACTOR): Wine hands no QT_
// variable on to a Windows program, so the environment cannot carry it there.
#include <cstring>

#include <QApplication>

#include <gtest/gtest.h>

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

} // namespace

int main(int argc, char** argv)
{
    TakeScaleOption(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Strevane"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
