// The panel tests: a QApplication, the kinds and the component system of this thread, and the
// built server module registered in a registry of this process alone.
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
    TestRunSupport::registerServerModule(KORVO_MODULE_PATH);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
