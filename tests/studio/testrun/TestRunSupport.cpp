/*
 * Prepares the test process and builds the pages for its test runs. useProcessEnvironment() has to
 * come before the QApplication, which picks its platform when constructed, and startStudioParts()
 * after it. The server module is registered in the private registry folder, so a test can exchange
 * or remove it without touching the user's own.
 */
#include "TestRunSupport.h"

#include "platform/ComponentSystem.h"
#include "platform/Registry.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/objects/TStudioKinds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace TestRunSupport {

std::unique_ptr<QTemporaryDir> useProcessEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto registry = std::make_unique<QTemporaryDir>();
    qputenv("HMIKORVO_REGISTRY_DIR", registry->path().toLocal8Bit());
    return registry;
}

void startStudioParts()
{
    TStudioKinds::registerAll();
    CoInitialize(nullptr);
}

void registerServerModule(const std::string& path)
{
    const std::string key = std::string(Registry::classesRoot) + "\\CLSID\\" + StringFromGUID(CLSID_DatabaseServer);
    std::string error;
    Registry::update(RegistryHive::user, [&](RegistryTree& tree) {
        // The old key goes first, so an empty path leaves the class unregistered and a new path
        // does not mix with earlier values.
        tree.deleteKey(key);
        return path.empty() || tree.setValue(key + "\\InprocServer32", "", path);
    }, error);
}

bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the time, so one that already holds succeeds without
    // processing any events.
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns early when nothing is pending; the pause keeps the loop from
        // spinning.
        QThread::msleep(5);
    }
    return true;
}

void setTcpChannel(TPanelPage& page, int channel, const std::string& host, int port, int protocol, int deviceId)
{
    TCommParams& c = page.commParams(channel);
    c.connectionType = PLC_LINK_TCPIP;
    c.ipAddress = host;
    c.portNumber = std::uint16_t(port);
    c.protocol = std::uint16_t(protocol);
    c.deviceId = std::uint16_t(deviceId);
    // Added to the mask, so rows a test ticked before stay ticked.
    c.specifiedMask |= TCommParams::specConnectionType | TCommParams::specIpAddress | TCommParams::specPortNumber |
                       TCommParams::specProtocol | TCommParams::specDeviceId;
}

TNumericVariable* addNumeric(TPanelPage& page, int x, int y, int address, int format, int channel)
{
    auto* object = new TNumericVariable(&page, x, y);
    TNumericFields f = object->numericFields();
    f.area = PLC_AREA_REGISTER;
    f.address = std::uint16_t(address);
    f.format = std::uint16_t(format);
    object->setNumericFields(f);
    object->setChannel(channel);
    object->show();
    return object;
}

}  // namespace TestRunSupport
