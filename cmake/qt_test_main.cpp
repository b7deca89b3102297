// main() for tests that need widgets: one QApplication for the whole run, on
// Qt's offscreen platform unless the environment names another. This is the
// one place that makes the tests headless, also when a test program is run
// by hand or by ctest's discovery.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Strevane"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
