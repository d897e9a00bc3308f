/*
 * Drives a panel page against a live Modbus peer on the local host. The constructors settle the
 * port; connect() then registers the server module, creates the server, connects it and waits for
 * its registration notice before the page enters test run mode as channel 0. The first step that
 * fails leaves its text in failure_ and ends the set-up, so a test checks failure() before
 * registerObjects(), which uses server_ unchecked. From there cycle() and cycleUntil() run the
 * objects' scripts on the calling thread, and the destructor takes down whatever part of the
 * set-up was reached.
 */
#include "StudioPeerRun.h"

#include "platform/ComponentSystem.h"
#include "platform/WindowHandles.h"
#include "studio/document/TPanelPage.h"
#include "studio/objects/TPanelObject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <dlfcn.h>

namespace {

// The module registers itself for the user in the test's own registry folder.
std::string registerModule()
{
    void* module = dlopen(KORVO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return std::string("module does not load: ") + dlerror();
    using Install = HRESULT (*)(BOOL, LPCWSTR);
    // A module without this export gives null, and E_FAIL below then reports it in the same way as
    // a refused installation.
    auto install = reinterpret_cast<Install>(dlsym(module, "DllInstall"));
    const HRESULT result = install ? install(TRUE, u"user") : E_FAIL;
    dlclose(module);
    return result == S_OK ? std::string() : "DllInstall failed";
}

}  // namespace

std::vector<std::string> StudioPeerRun::libmodbus(std::vector<std::string> arguments)
{
    return ModbusPeerProcess::libmodbusServer(std::move(arguments));
}

StudioPeerRun::StudioPeerRun(TPanelPage& page, int protocol, const std::vector<std::string>& peerCommand)
    : page_(page), peer_(std::make_unique<ModbusPeerProcess>(peerCommand))
{
    if (peer_->port() == 0)
        failure_ = "peer did not start";
    else
        connect(protocol, peer_->port());
}

// peer_ stays null here because the caller owns the peer's process, so the reset at the end of the
// destructor does nothing.
StudioPeerRun::StudioPeerRun(TPanelPage& page, int protocol, int port) : page_(page)
{
    if (port == 0)
        failure_ = "peer did not start";
    else
        connect(protocol, port);
}

void StudioPeerRun::connect(int protocol, int port)
{
    failure_ = registerModule();
    if (!failure_.empty())
        return;
    // SUCCEEDED also accepts S_FALSE, the answer for a thread that is already initialised; that
    // call needs its CoUninitialize as well.
    initialised_ = SUCCEEDED(CoInitialize(nullptr));
    void* created = nullptr;
    const HRESULT result =
        CoCreateInstance(CLSID_DatabaseServer, nullptr, CLSCTX_INPROC_SERVER, IID_IDatabaseServer, &created);
    if (result != S_OK || !created) {
        failure_ = "CoCreateInstance failed";
        return;
    }
    server_ = static_cast<IDatabaseServer*>(created);
    // The wait below handles no Qt events, so the notice has to come in without this thread's
    // event loop; the atomic flag lets another thread set it.
    window_ = WindowHandles::create([this](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_PLCVAR_REGISTER_POLLING)
            noticed_.store(true);
    });
    server_->createDB();
    char host[] = "127.0.0.1";
    char empty[] = "";
    // Works out as 0x3FFFF: the low sixteen bits and the two above them.
    constexpr int specifiedAll = 0xFFFF | 0x10000 | 0x20000;
    server_->checkConnection_2023q1(PLC_LINK_TCPIP, host, port, nullptr, 0, 0, protocol, 1, 0,
                                    0, empty, 0, 0, 20, 0, 2, specifiedAll, nullptr, nullptr, 0, window_);
    server_->start();
    QElapsedTimer timer;
    timer.start();
    while (!noticed_.load() && timer.elapsed() < 5000)
        QThread::msleep(5);
    // Tested again after the loop, so a notice that comes during the last sleep still counts.
    if (!noticed_.load()) {
        failure_ = "no registration notice";
        return;
    }
    page_.setServerForChannel(0, server_);
    page_.setMode(TPanelPage::TestRunMode);
}

StudioPeerRun::~StudioPeerRun()
{
    page_.setMode(TPanelPage::DesignerMode);
    // As the test run stops: the server's teardown first, which ends a write still waiting, so
    // that taking the server from the page (which waits for that write) does not wait long.
    if (server_) {
        server_->stop();
        server_->requestFinalShutdownComm();
        server_->completeFinalShutdownComm();
    }
    page_.setServerForChannel(0, nullptr);
    if (server_)
        server_->Release();
    // The window's callback holds this object's address, so the window must go before the members
    // do. It goes after the server, which was given its handle.
    if (window_)
        WindowHandles::destroy(window_);
    if (initialised_)
        CoUninitialize();
    peer_.reset();
}

void StudioPeerRun::registerObjects()
{
    server_->setPollInterval(20);
    for (TPanelObject* object : page_.objects())
        object->registerPolling(0, server_);
    server_->pollStart();
}

void StudioPeerRun::cycle()
{
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
        for (TPanelObject* object : page_.objects())
            object->scriptCycle(channel, page_.serverForChannel(channel), page_.mode());
}

// The condition is tested after a whole cycle and before the clock, so at least one cycle runs
// even with a timeout of 0. A condition that is never true simply keeps the page running for about
// timeoutMs.
bool StudioPeerRun::cycleUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        cycle();
        QCoreApplication::processEvents();
        if (condition())
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
}
