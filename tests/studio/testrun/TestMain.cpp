// The test-run tests: a QApplication, the component system on this thread, and a registry of
// this process alone, since tests register and unregister the server class.
#include "TestRunSupport.h"

#include "platform/ComponentSystem.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const auto registry = TestRunSupport::useProcessEnvironment();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TestRunSupport::startStudioParts();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
