// Widget tests need one application object for the whole run.
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::tempPath() + QStringLiteral("/korvo-test-runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        // Set before QApplication is built, because the Qt platform plugin may read it at
        // start-up.
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    // Qt removes its own options from argc and argv first, so GoogleTest parses what is left.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
