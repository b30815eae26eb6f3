// main() of the test programs whose cases need a QApplication (widgets, painting, file dialogs): they
// run inside one on the offscreen platform. The other programs take gtest's own main.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Without a runtime folder Qt warns at start; a program run by hand or listed by ctest (outside
    // the tests' environment) gets a private one (QTemporaryDir makes it mode 0700) for its life.
    std::optional<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir.emplace();
        qputenv("XDG_RUNTIME_DIR", runtimeDir->path().toLocal8Bit());
    }
    // Qt's file dialog keeps its history in QtProject.conf of the configuration folder: each test
    // program gets a folder of its own, so that neither the user's settings nor a test running beside
    // it changes where a file dialog opens.
    QTemporaryDir configDir;
    qputenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
