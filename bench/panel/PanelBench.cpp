// Figures for the panel runtime against the plcsim Modbus slave, in-process:
// - page change time between two pages of 1,000 Numeric variables each (until the call returns,
//   and until every value of the new page shows), the unchanged channel kept;
// - web update latency from a PLC change to the viewers' WebSocket message (viewers on a thread
//   of their own, so their receipt does not wait for the panel's event loop);
// - the user-interface thread's CPU and the process's memory with 1, 10 and 50 viewers while 100
//   values change every 100 ms, with the ratio to one viewer.
#include "TestRunSupport.h"

#include "modbus/ModbusSimulator.h"
#include "panel/runtime/TPanelRuntime.h"
#include "panel/web/TWebViewServer.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/button/TButtonObject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using TestRunSupport::waitFor;
// Also spaces the register ranges: the first page reads 0 to 999, the second 1000 to 1999, the
// small one from 2000. A larger count needs a taller page than the 640 set in writePage.
constexpr int objectCount = 1000;

// Called on both the viewers' thread and the main one; the steady clock is common to all threads,
// so their readings may be subtracted.
double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts the calling thread only, so it must be called on the thread to be measured; the viewers'
// own work on browserThread stays out.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The second field of statm is the resident size in pages; with pages of 4096 bytes, 1000 pages
// give 4000 KiB. It covers the whole process, simulator and viewers included, and is 0 if the file
// can't be read.
long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Figures {
    double median = 0;
    double worst = 0;
};

// Needs at least one sample. With an even number the upper of the two middle ones is taken: of 10
// samples, index 5, the sixth smallest.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// 40 x 25 Numeric variables (or fewer) on registers first .. first + 999, and a Button to the
// other page.
std::string writePage(const QString& folder, const char* name, const char* other, int first, int port,
                      int count = objectCount)
{
    TPanelPage page(nullptr);
    page.setPageSize(1290, 640);
    TestRunSupport::setTcpChannel(page, 0, "127.0.0.1", port, PLC_PROTOCOL_MODBUS_TCP_CLASS1);
    page.commParams(0).pollInterval = 20;
    // ORed in, so that bits already set in the mask stay.
    page.commParams(0).specifiedMask |= TCommParams::specPollInterval;
    for (int i = 0; i < count; ++i) {
        // Filled row by row: i = 41 is column 1, row 1, at (42, 54). The last, i = 999, is at
        // (1258, 606) and with its 30 x 20 size ends at (1288, 626), just inside the page.
        TNumericVariable* value = TestRunSupport::addNumeric(page, 10 + (i % 40) * 32, 30 + (i / 40) * 24, first + i);
        value->setPageRect(QRect(10 + (i % 40) * 32, 30 + (i / 40) * 24, 30, 20));
        value->setName("v" + std::to_string(i));
    }
    auto* button = new TButtonObject(&page, 10, 2);
    TButtonFields f = button->fields();
    f.action = TButtonActions::ChangePanel;
    f.pageName = other;
    button->setFields(f);
    const std::string path = (folder + QLatin1Char('/')).toStdString() + name + ".vtn";
    TPanelFile file;
    file.save(page, path);
    return path;
}

// False without a page, so it can be polled while none is there. Objects of other kinds, such as
// the Button, are passed over.
bool allValid(TPanelPage* page)
{
    if (!page)
        return false;
    for (TPanelObject* object : page->objects())
        if (auto* value = qobject_cast<TNumericVariable*>(object); value && !value->isValid())
            return false;
    return true;
}

// Browsers on a thread of their own: every binary message is stamped as it arrives.
class Viewers : public QObject {
public:
    explicit Viewers(quint16 port) : port_(port) {}
    // Must run on the thread this object lives in, because the sockets become its children and Qt
    // wants parent and child on one thread. It returns before the connections stand; callers wait
    // for messages instead.
    void open(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
            connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& message) {
                // Stored before the count goes up, so whoever sees the count grow reads the stamp
                // of that message or of a later one, not of an earlier one.
                lastMessageMs.store(nowMs());
                messages.fetch_add(1);
                bytes.fetch_add(message.size());
            });
            connect(socket, &QWebSocket::connected, this, [this] { connected.fetch_add(1); });
            socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port_)));
        }
    }
    std::atomic<double> lastMessageMs{0};
    std::atomic<int> messages{0};
    std::atomic<long long> bytes{0};
    std::atomic<int> connected{0};

private:
    quint16 port_;
};

}  // namespace

int main(int argc, char** argv)
{
    const auto registry = TestRunSupport::useProcessEnvironment();
    QApplication app(argc, argv);
    TestRunSupport::startStudioParts();
    TScriptedInteraction answers;
    TestRunSupport::registerServerModule(KORVO_MODULE_PATH);

    ModbusSimulator sim;
    // Port 0 lets the system choose a free one. The pages store sim.port(), so the simulator has
    // to start before they are written.
    if (!sim.start("127.0.0.1", 0)) {
        std::fprintf(stderr, "bench_panel: %s\n", sim.errorText().c_str());
        return 1;
    }
    sim.setAnimated(false);
    QTemporaryDir folder;
    const std::string first = writePage(folder.path(), "first", "second", 0, sim.port());
    writePage(folder.path(), "second", "first", objectCount, sim.port());

    TPanelRuntime runtime{TDeviceSettings()};
    if (!runtime.start(first, false) || !waitFor([&] { return allValid(runtime.page()); }, 20000)) {
        std::fprintf(stderr, "bench_panel: the first page does not run\n");
        return 1;
    }

    // --- page changes
    std::vector<double> changed, live;
    const int connectionsBefore = sim.connectionCount();
    for (int round = 0; round < 10; ++round) {
        QElapsedTimer clock;
        clock.start();
        // The run starts on "first", so even rounds go to "second" and each round is a real
        // change; after ten it is back on "first".
        runtime.changePage(round % 2 == 0 ? "second" : "first");
        changed.push_back(clock.nsecsElapsed() / 1e6);
        waitFor([&] { return allValid(runtime.page()); }, 20000);
        // Read from the same clock start, so this time includes the call itself.
        live.push_back(clock.nsecsElapsed() / 1e6);
    }
    const Figures change = figures(changed), shown = figures(live);
    std::printf("page change, 1,000 objects each (10 changes): call %.1f ms median, %.1f ms worst; "
                "every value shown %.1f ms median, %.1f ms worst; new PLC connections %d\n",
                change.median, change.worst, shown.median, shown.worst, sim.connectionCount() - connectionsBefore);

    TWebViewServer web(runtime, QByteArray(), TWebViewServer::Limits());
    QString error;
    if (!web.listen(QHostAddress(QHostAddress::LocalHost), 0, error)) {
        std::fprintf(stderr, "bench_panel: %s\n", qPrintable(error));
        return 1;
    }
    QThread browserThread;
    browserThread.start();

    // --- latency: one value of a small page changes at the PLC; when does the viewers' message
    // come? (On the large page the server's poll of 1,000 registers sets the pace instead.)
    writePage(folder.path(), "small", "first", 2 * objectCount, sim.port(), 10);
    runtime.changePage("small");
    waitFor([&] { return allValid(runtime.page()); }, 20000);
    {
        Viewers viewers(web.port());
        // Done while the object has no sockets yet. The blocking call below then creates them on
        // the browser thread, and needs that thread's event loop running.
        viewers.moveToThread(&browserThread);
        QMetaObject::invokeMethod(&viewers, [&] { viewers.open(1); }, Qt::BlockingQueuedConnection);
        waitFor([&] { return viewers.messages.load() >= 1; }, 10000);
        // The condition never holds, so this is a plain pause; messages still due from the opening
        // arrive before the first round counts.
        waitFor([] { return false; }, 500);
        std::vector<double> latency;
        for (int round = 0; round < 30; ++round) {
            // Count and time are taken before the register is set, or a quick message could be
            // missed. The value differs each round, so every write is a change.
            const int before = viewers.messages.load();
            const double t0 = nowMs();
            sim.setRegister(2 * objectCount, std::uint16_t(1000 + round));
            // The latency ends at the stamp made on the viewers' thread, not when this wait
            // notices it. Rounds without a message in 5 s are left out, which the printed number
            // of changes shows.
            if (waitFor([&] { return viewers.messages.load() > before; }, 5000))
                latency.push_back(viewers.lastMessageMs.load() - t0);
            waitFor([] { return false; }, 150);
        }
        const Figures l = figures(latency);
        std::printf("web update latency, PLC change to the viewer's message (poll interval 20 ms, script cycle "
                    "100 ms, %zu changes): %.1f ms median, %.1f ms worst (bound 200 ms)\n",
                    latency.size(), l.median, l.worst);
        // An object can only be moved away by the thread it lives in, hence the call over there.
        // It blocks so that the move is done before viewers is destroyed here at the end of the
        // scope.
        QMetaObject::invokeMethod(&viewers, [&] { viewers.moveToThread(app.thread()); }, Qt::BlockingQueuedConnection);
    }
    runtime.changePage("first");
    waitFor([&] { return allValid(runtime.page()); }, 20000);

    // --- cost with 1, 10 and 50 viewers: 100 values change every 100 ms for 5 s
    double oneViewerCpu = 0;
    // One viewer must come first: its CPU time is the divisor for the later ratios.
    for (int count : {1, 10, 50}) {
        Viewers viewers(web.port());
        viewers.moveToThread(&browserThread);
        QMetaObject::invokeMethod(&viewers, [&] { viewers.open(count); }, Qt::BlockingQueuedConnection);
        // The exact viewer count also waits until those of the round before are gone.
        waitFor([&] { return web.viewerCount() == count && viewers.messages.load() >= count; }, 20000);
        waitFor([] { return false; }, 300);
        const int base = 0;
        const int rendersBefore = web.frames().renders();
        const long long bytesBefore = viewers.bytes.load();
        const double cpuBefore = threadCpuMs();
        const double start = nowMs();
        for (int step = 0; step < 50; ++step) {
            // Each step writes the next 100 registers and wraps after ten: step 9 writes 900 to
            // 999, step 10 starts at 0 again. A register's value is then 70 higher than on the
            // previous visit, so it does change.
            for (int i = 0; i < 100; ++i)
                sim.setRegister(base + (step * 100 + i) % objectCount, std::uint16_t(step * 7 + i));
            waitFor([] { return false; }, 100);
        }
        const double cpu = threadCpuMs() - cpuBefore;
        const double wall = nowMs() - start;
        if (count == 1)
            oneViewerCpu = cpu;
        std::printf("%2d viewers, 100 changes per 100 ms for %.1f s: user-interface thread CPU %.1f %% (%.2f x one "
                    "viewer), %d drawings, %.1f MiB sent to each viewer, resident memory %ld MiB\n",
                    count, wall / 1000, 100 * cpu / wall, cpu / oneViewerCpu, web.frames().renders() - rendersBefore,
                    double(viewers.bytes.load() - bytesBefore) / count / (1 << 20), residentKiB() / 1024);
        QMetaObject::invokeMethod(&viewers, [&] { viewers.moveToThread(app.thread()); }, Qt::BlockingQueuedConnection);
        // Closed on this thread, then the panel sees them go.
    }
    // Every Viewers object has left the thread by now; it must have finished before the QThread is
    // destroyed.
    browserThread.quit();
    browserThread.wait();
    return 0;
}
