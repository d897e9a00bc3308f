/*
 * Connects a page to a Modbus peer process through a server channel and drives its objects by
 * hand. Polling starts after the objects have registered; cycles then carry the polled values into
 * them until a condition holds.
 */
#include "PeerPage.h"

#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/TPanelObject.h"

#include <QCoreApplication>

PeerPage::PeerPage() : peer(ModbusPeerProcess::libmodbusServer({"--lifetime", "120"}))
{
    // Without a port the channel stays null, so ready() is false and server() returns null.
    if (peer.port() == 0)
        return;
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS1;
    options.port = peer.port();
    channel = std::make_unique<PlcServerChannel>(options);
    page.setMode(TPanelPage::TestRunMode);
    page.setServerForChannel(0, server());
}

PeerPage::~PeerPage()
{
    // The channel is destroyed before the page, so the page must let go of the server first.
    page.setServerForChannel(0, nullptr);
}

std::vector<std::uint8_t> PeerPage::entry(const TPanelObject& object)
{
    TPanelStream s;
    TKindRegistry::instance().writeEntry(s, &object);
    return s.bytes();
}

IDatabaseServer* PeerPage::server() const
{
    return channel ? channel->operator->() : nullptr;
}

void PeerPage::startPolling()
{
    for (TPanelObject* object : page.objects())
        object->registerPolling(0, server());
    // The driver takes writes once a poll has been answered.
    server()->pollAddIntegerVariable(PLC_AREA_REGISTER, 0, 0, 0);
    server()->pollStart();
    PlcServerChannel::waitUntil([this] { return channel->validInt16(PLC_AREA_REGISTER, 0, 0); });
}

void PeerPage::cycle()
{
    for (TPanelObject* object : page.objects())
        object->scriptCycle(0, server(), page.mode());
    // Lets Qt deliver events queued during the cycle.
    QCoreApplication::processEvents();
}

bool PeerPage::cycleUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return PlcServerChannel::waitUntil(
        [&] {
            cycle();
            return condition();
        },
        timeoutMs);
}

PeerPage* PeerPageTest::shared = nullptr;

void PeerPageTest::TearDown()
{
    // Loops over a copy, so deletions cannot disturb the iteration by changing the page's own
    // list.
    for (TPanelObject* object : std::vector<TPanelObject*>(shared->page.objects()))
        delete object;
}
