// The longest stop of the user-interface thread while one write goes to a PLC that has just
// fallen silent (the COMLI and Modbus/TCP simulators of plcsim, in this process), seen as a
// probe timer every 50 ms sees it: the largest gap between two of its turns. "direct" calls the
// server's blocking write on the user-interface thread, as every object did before; "writer"
// is the object's write as it is made now. Also how long the write took to fail.
#include "TestRunSupport.h"

#include "PlcSimTcpServer.h"
#include "comli/ComliSlave.h"
#include "modbus/ModbusSimulator.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TDeviceSettings.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/testrun/TTestRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

struct Figures {
    double longestGapMs = 0;
    double writeMs = 0;
};

// Runs the event loop with a 50 ms probe from before start() until done() holds.
Figures probe(const std::function<void()>& start, const std::function<bool()>& done)
{
    QElapsedTimer sinceTurn, write;
    Figures f;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        f.longestGapMs = std::max(f.longestGapMs, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    timer.start();
    sinceTurn.start();
    QTimer::singleShot(120, [&] {
        write.start();
        start();
    });
    TestRunSupport::waitFor([&] { return write.isValid() && done(); }, 60000);
    f.writeMs = double(write.nsecsElapsed()) / 1e6;
    // One more turn after the end, so a stop that lasted until the end is counted.
    TestRunSupport::waitFor([] { return false; }, 120);
    return f;
}

struct Plc {
    virtual ~Plc() = default;
    virtual int port() const = 0;
    virtual void silent(bool on) = 0;
};

struct Comli : Plc {
    Comli() { server.start("127.0.0.1", 0); }
    int port() const override { return server.port(); }
    void silent(bool on) override { slave.setFault(ComliSlave::Fault::Silence, on ? -1 : 0); }
    ComliSlave slave;
    PlcSimTcpServer server{slave};
};

struct Modbus : Plc {
    Modbus() { sim.start("127.0.0.1", 0); }
    int port() const override { return sim.port(); }
    void silent(bool on) override { sim.setSilent(on); }
    ModbusSimulator sim;
};

void measure(const char* name, Plc& plc, int protocol)
{
    QWidget owner;
    TPanelPage page(&owner);
    TestRunSupport::setTcpChannel(page, 0, "127.0.0.1", plc.port(), protocol);
    TNumericVariable* object = TestRunSupport::addNumeric(page, 0, 0, 5);
    TNumericFields fields = object->numericFields();
    fields.allowChange = true;
    object->setNumericFields(fields);
    TDeviceSettings settings;
    if (!TTestRun::start(page, settings)) {
        std::fprintf(stderr, "bench_write_stall: the test run did not start\n");
        return;
    }
    IDatabaseServer* server = page.serverForChannel(0);
    const auto quietAgain = [&] {
        plc.silent(false);
        TestRunSupport::waitFor([&] { return object->isValid(); }, 30000);
        plc.silent(true);
    };
    quietAgain();
    bool returned = false;
    const Figures direct = probe(
        [&] {
            BYTE result = 0;
            server->writeInt16(PLC_AREA_REGISTER, 0, 5, 1234, 0, &result);
            returned = true;
        },
        [&] { return returned; });
    quietAgain();
    bool handed = false;
    const Figures writer = probe(
        [&] {
            object->writeEntry(object->checkEntry("1234"));
            handed = object->isWritePending();
        },
        [&] { return !object->isWritePending(); });
    if (!handed)
        std::fprintf(stderr, "bench_write_stall: %s: the write was not waiting for the PLC\n", name);
    TTestRun::stop(page);
    std::printf("%-44s %14.0f %14.0f\n", (std::string(name) + ", server write on the UI thread").c_str(),
                direct.longestGapMs, direct.writeMs);
    std::printf("%-44s %14.0f %14.0f\n", (std::string(name) + ", object write (writer)").c_str(),
                writer.longestGapMs, writer.writeMs);
    std::printf("%-44s %14.1fx\n", (std::string(name) + ", stall ratio before/after").c_str(),
                writer.longestGapMs > 0 ? direct.longestGapMs / writer.longestGapMs : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    const auto registry = TestRunSupport::useProcessEnvironment();
    QApplication app(argc, argv);
    TestRunSupport::startStudioParts();
    TScriptedInteraction answers;
    TestRunSupport::registerServerModule(KORVO_MODULE_PATH);
    std::printf("One write to a PLC that fell silent; probe every 50 ms\n");
    std::printf("%-44s %14s %14s\n", "", "longest gap ms", "write ms");
    Comli comli;
    measure("COMLI", comli, PLC_PROTOCOL_COMLI);
    Modbus modbus;
    measure("Modbus/TCP", modbus, PLC_PROTOCOL_MODBUS_TCP_CLASS1);
    return 0;
}
