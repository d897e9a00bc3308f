#include "studio/testrun/TTestRun.h"

#include "platform/ComponentSystem.h"
#include "platform/TickCount.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TDeviceSettings.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TPanelObject.h"
#include "studio/testrun/TServerTable.h"

#include <QApplication>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>

#include <array>
#include <string_view>

namespace {

const QString programName = QString::fromLatin1(TInteraction::programName);

// The link between a running page and its hand-over; deleted by the stop, so a notice that
// arrives afterwards finds nothing to do.
const char* const runLinkName = "testRunLink";

class TRunLink : public QObject {
public:
    // Kept channels have a server that polled for a previous page.
    TRunLink(TPanelPage& page, const TDeviceSettings& settings, TTestRun::ChannelSet kept = {})
        : QObject(&page), settings_(settings), kept_(kept)
    {
        setObjectName(QString::fromLatin1(runLinkName));
        connect(&page, &TPanelPage::registrationNotice, this, [this, &page](int channel) {
            // A server posts its notice once; a second one must not register twice.
            if (handedOver_ & (1u << channel))
                return;
            handedOver_ |= 1u << channel;
            TTestRun::handOver(page, channel, settings_, kept_.test(std::size_t(channel)));
        });
    }

private:
    const TDeviceSettings& settings_;
    TTestRun::ChannelSet kept_;
    // One bit per channel: after channels 0 and 2 the value is 5. Each start makes a new link, so
    // the mask begins empty.
    unsigned handedOver_ = 0;
};

// Qt stacks override cursors, so each set needs its own restore. The destructor supplies it on
// every return path, the early one in startServers() included.
class TWaitCursorScope {
public:
    TWaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursorScope() { QApplication::restoreOverrideCursor(); }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

// Kinds take part in the start and the stop through invokable methods of these names, so the
// test run needs no kind's header: prepareRun() after the servers start, resetDisplay() after
// the stop.
void invokeIfPresent(QObject* object, const char* signature)
{
    const QMetaObject* meta = object->metaObject();
    // The lookup compares normalized signatures, so the text must have no extra spaces. A kind
    // without the method gives -1 and is passed over.
    const int index = meta->indexOfMethod(signature);
    if (index >= 0)
        meta->method(index).invoke(object, Qt::DirectConnection);
}

bool usesChannel(const TPanelPage& page, int channel)
{
    for (TPanelObject* object : page.objects())
        if (object->sendMessage(TWindowMessage::UsesChannel, WPARAM(channel)) != 0)
            return true;
    return false;
}

// The first failed check of a channel in use, without the leading channel line.
QString channelFault(const TCommParams& c)
{
    // Only the first fault is shown, so the order matters: a setting's checkbox is tested before
    // its value.
    if (!c.isSpecified(TCommParams::specConnectionType))
        return QStringLiteral("Connection type not specified in the communication parameters, tick the checkbox.");
    if (c.connectionType != PLC_LINK_BLUETOOTH && c.connectionType != PLC_LINK_TCPIP)
        return QStringLiteral("The choosen connection type is not supported in Test run mode, use WiFi (tcp/ip).");
    if (c.connectionType == PLC_LINK_TCPIP) {
        if (!c.isSpecified(TCommParams::specIpAddress))
            return QStringLiteral("IP-address/host name not specified in the communication parameters, tick the checkbox.");
        if (c.ipAddress.empty())
            return QStringLiteral("IP-address/host name must not be blank.");
        if (!c.isSpecified(TCommParams::specPortNumber))
            return QStringLiteral("Port number not specified in the communication parameters, tick the checkbox.");
    }
    if (c.connectionType == PLC_LINK_BLUETOOTH) {
        const QString bluetooth = QStringLiteral("Connection type is selected as Bluetooth.\r\n");
        if (!c.isSpecified(TCommParams::specMacAddress))
            return bluetooth + QStringLiteral("MAC-address for Bluetooth device not specified in the communication parameters, tick the checkbox.");
        if (c.macAddress.empty())
            return bluetooth + QStringLiteral("MAC-address for Bluetooth device must not be blank.");
    }
    if (!c.isSpecified(TCommParams::specProtocol))
        return QStringLiteral("Protocol not specified in the communication parameters, tick the checkbox.");
    // A protocol counts as supported when protocolName() has a name for it, so adding a name there
    // also lets the protocol pass here.
    if (!TTestRun::protocolName(c.protocol))
        return QStringLiteral("The choosen protocol is not supported in Test run mode.");
    if (c.protocol != PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP) {
        if (!c.isSpecified(TCommParams::specDeviceId))
            return QStringLiteral("Device ID not specified in the communication parameters, tick the checkbox.");
        // Only the low byte is tested, so 0 and 256 are both refused.
        if ((c.deviceId & 0xFF) == 0)
            return QStringLiteral("Enter Device ID within the range [1,255]. Typical value = 1.");
    }
    return {};
}

// The area question for every channel; false when the user answered no.
bool confirmAreas(TPanelPage& page)
{
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel) {
        const TCommParams& c = page.commParams(channel);
        for (int area = 0; area < 16; ++area) {
            // protocolSupportsArea() accepts these four for no protocol, so without the skip each
            // use of them would raise the question.
            if (area == PLC_AREA_SYSTEM || area == PLC_AREA_LOCAL || area == PLC_AREA_CONST ||
                area == PLC_AREA_OBJECTS)
                continue;
            TPanelObject* user = nullptr;
            for (TPanelObject* object : page.objects())
                if (object->sendMessage(TWindowMessage::UsesAreaOnChannel, WPARAM(channel), LPARAM(area))) {
                    user = object;
                    break;
                }
            // With COMLI, an object that uses the input area raises the question, while one that
            // uses the register area does not. The first user found is the one named in the text.
            if (!user || TTestRun::protocolSupportsArea(c.protocol, area))
                continue;
            const char* protocol = TTestRun::protocolName(c.protocol);
            const QString text =
                QStringLiteral("Object of type '") + QString::fromLatin1(user->kindName()) +
                QStringLiteral("' on channel %1").arg(channel) + QStringLiteral(" is using the variable area '") +
                QString::fromLatin1(TTestRun::areaName(area)) +
                QStringLiteral("' not supported by the selected communication protocol '") +
                QString::fromLatin1(protocol ? protocol : "") + QStringLiteral("' for the channel.") +
                QStringLiteral("\r\n\r\nStart Test run anyway?");
            if (TInteraction::current().messageBox(&page, text, programName, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            break;  // yes accepts the channel without its remaining areas
        }
    }
    return true;
}

bool compilesScripts(TPanelPage& page)
{
    // Compared with kindName(), so the spelling must match exactly; a kind missing from this list
    // starts without a compile here.
    static constexpr std::string_view compiledKinds[] = {
        "LED", "Text", "Time", "Date", "Numeric variable", "Image", "Input", "Button", "Slider",
        "Bar indicator", "Graph", "Checkbox", "Radiobutton"};
    const auto objects = page.objects();
    for (TPanelObject* object : objects) {
        const std::string_view kind = object->kindName();
        for (std::string_view k : compiledKinds)
            if (k == kind) {
                if (!object->compileScript())
                    return false;
                break;
            }
    }
    return true;
}

bool hasLink(const TCommParams& c)
{
    return c.connectionType != PLC_LINK_NONE;
}

// Channel 0 always gets a server, the others when they have a link.
bool needsServer(const TPanelPage& page, int channel)
{
    return channel == 0 || hasLink(page.commParams(channel));
}

void configure(IDatabaseServer* server, const TCommParams& c, int channel, HWND window)
{
    // Copies, because the call takes writable pointers and the parameters are const. They live
    // only until this function returns.
    std::string ip = c.ipAddress, mac = c.macAddress, lifeBit = c.lifeBitAddress;
    server->checkConnection_2023q1(
        c.connectionType, ip.data(), c.portNumber, reinterpret_cast<BYTE*>(mac.data()), c.useSpp ? 1 : 0,
        c.keepConnection ? 1 : 0, c.protocol, c.deviceId, c.s7DefaultDatablock, c.lifeBitEnabled ? 1 : 0,
        lifeBit.data(), c.use32BitRegisters ? 1 : 0, c.wordSwap ? 1 : 0, c.pollInterval, c.s7Rack,
        c.s7Slot, INT(c.specifiedMask), nullptr, nullptr, channel, window);
}

// Creates and starts the servers; false (with the reason shown) when the component class
// cannot be reached at all. Kept channels give their running server the page's window, so it
// reports ready for this page; the same parameters rebuild no connection.
bool startServers(TPanelPage& page, TTestRun::ChannelSet kept = {})
{
    TServerTable& table = TServerTable::instance();
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
        if (kept.test(std::size_t(channel)) && table.entry(channel)) {
            configure(table.entry(channel), page.commParams(channel), channel, page.handle());
            page.setServerForChannel(channel, table.entry(channel));
        }
    std::array<HRESULT, TPanelPage::channelCount> results;
    results.fill(HRESULT(-1));
    IClassFactory* factory = nullptr;
    {
        TWaitCursorScope wait;
        const HRESULT got = CoGetClassObject(CLSID_DatabaseServer, CLSCTX_INPROC_SERVER, nullptr,
                                             IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(got) || !factory) {
            // Running without servers would show a page with no values and no reason.
            QString text;
            for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
                if (needsServer(page, channel))
                    text += TTestRun::channelErrorLine(channel, FAILED(got) ? got : E_NOINTERFACE);
            text += TTestRun::factoryFailureCause(FAILED(got) ? got : E_NOINTERFACE);
            QApplication::restoreOverrideCursor();
            TInteraction::current().beep();
            TInteraction::current().messageBox(&page, text, QStringLiteral("COM error"), MB_OK | MB_ICONSTOP);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return false;
        }
        for (int channel = 0; channel < TPanelPage::channelCount; ++channel) {
            if (!needsServer(page, channel) || table.entry(channel))
                continue;
            IDatabaseServer* server = nullptr;
            results[std::size_t(channel)] =
                factory->CreateInstance(nullptr, IID_IDatabaseServer, reinterpret_cast<void**>(&server));
            table.setEntry(channel, server);
            if (SUCCEEDED(results[std::size_t(channel)]) && server)
                server->createDB();
        }
        const HWND window = page.handle();
        for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
            if (SUCCEEDED(results[std::size_t(channel)]) && table.entry(channel))
                configure(table.entry(channel), page.commParams(channel), channel, window);
        for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
            if (SUCCEEDED(results[std::size_t(channel)]) && table.entry(channel)) {
                table.entry(channel)->start();
                page.setServerForChannel(channel, table.entry(channel));
            }
    }
    QString text;
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
        if (!SUCCEEDED(results[std::size_t(channel)]) && hasLink(page.commParams(channel)) &&
            !kept.test(std::size_t(channel)))
            text += TTestRun::channelErrorLine(channel, results[std::size_t(channel)]);
    if (!text.isEmpty()) {
        TInteraction::current().beep();
        TInteraction::current().messageBox(&page, text, QStringLiteral("COM error"), MB_OK | MB_ICONSTOP);
    }
    for (TPanelObject* object : page.objects()) {
        invokeIfPresent(object, "prepareRun()");
        if (std::string_view(object->kindName()) == "Slider") {
            // A slider repaints its control only when it is re-enabled and shown again.
            object->setEnabled(false);
            object->setEnabled(true);
            object->hide();
            object->show();
        }
    }
    factory->Release();
    page.setFirstScan(true);
    return true;
}

}  // namespace

const char* TTestRun::protocolName(int protocol)
{
    switch (protocol) {
    case PLC_PROTOCOL_COMLI:
        return "COMLI";
    case PLC_PROTOCOL_MODBUS_TCP_CLASS0:
        return "Modbus/TCP [Class 0]";
    case PLC_PROTOCOL_MODBUS_TCP_CLASS1:
        return "Modbus/TCP Class 1";
    case PLC_PROTOCOL_MODBUS_RTU_CLASS1:
        return "Modbus RTU Class 1";
    case PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP:
        return "Siemens S7 Communication (ISO-on-TCP)";
    // The two Class 2 Modbus protocols also end here, although protocolSupportsArea() knows their
    // areas. A channel in use with one of them is therefore refused by channelFault().
    default:
        return nullptr;
    }
}

const char* TTestRun::areaName(int area)
{
    // The area number is the index, so the order must follow the PLC_AREA constants, with
    // PLC_AREA_OBJECTS as the last index, 10. confirmAreas() counts up to 15, and the numbers past
    // the table give "Other".
    static const char* const names[] = {"Default", "Datablock", "Input", "Memory", "Output", "Register",
                                        "System", "Local", "Analog input", "Const", "Objects"};
    return area >= 0 && area <= PLC_AREA_OBJECTS ? names[area] : "Other";
}

bool TTestRun::protocolSupportsArea(int protocol, int area)
{
    switch (protocol) {
    case PLC_PROTOCOL_COMLI:
        return area == PLC_AREA_DEFAULT || area == PLC_AREA_MEMORY || area == PLC_AREA_REGISTER;
    case PLC_PROTOCOL_MODBUS_TCP_CLASS0:
        return area == PLC_AREA_DEFAULT || area == PLC_AREA_REGISTER;
    case PLC_PROTOCOL_MODBUS_TCP_CLASS1:
    case PLC_PROTOCOL_MODBUS_RTU_CLASS1:
    case PLC_PROTOCOL_MODBUS_TCP_CLASS2:
    case PLC_PROTOCOL_MODBUS_RTU_CLASS2:
        return area == PLC_AREA_DEFAULT || area == PLC_AREA_INPUT || area == PLC_AREA_OUTPUT ||
               area == PLC_AREA_REGISTER || area == PLC_AREA_ANALOG_INPUT;
    case PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP:
        return area == PLC_AREA_DEFAULT || area == PLC_AREA_DATABLOCK || area == PLC_AREA_INPUT ||
               area == PLC_AREA_MEMORY || area == PLC_AREA_OUTPUT;
    // An unknown protocol supports not even the default area.
    default:
        return false;
    }
}

QString TTestRun::channelCheckText(const TPanelPage& page)
{
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel) {
        // Incomplete parameters on a channel that no object uses do not block the start.
        if (!usesChannel(page, channel))
            continue;
        const QString fault = channelFault(page.commParams(channel));
        if (!fault.isEmpty())
            return QStringLiteral("Channel %1 is used by at least one (1) object.\r\n").arg(channel) + fault;
    }
    return {};
}

QString TTestRun::channelErrorLine(int channel, HRESULT result)
{
    // A failure code has its top bit set and so fills all eight digits: REGDB_E_CLASSNOTREG gives
    // 0x80040154.
    return QStringLiteral("Channel %1 error: ").arg(channel) +
           QString::asprintf("0x%8X", static_cast<unsigned>(result)) + QStringLiteral("\n");
}

QString TTestRun::factoryFailureCause(HRESULT result)
{
    const QString registerHint = QStringLiteral(
        "Register it for your user with: regsvr -i:user libHMIKorvoPlcVar.so (scripts/run-studio does this).");
    switch (result) {
    case REGDB_E_CLASSNOTREG:
        return QStringLiteral("The PLC variable server component is not registered. ") + registerHint;
    case CO_E_DLLNOTFOUND:
        return QStringLiteral("The registered PLC variable server module cannot be loaded (moved or deleted?). ") +
               registerHint;
    case CO_E_ERRORINDLL:
        return QStringLiteral("The registered module is not a PLC variable server module. ") + registerHint;
    // The one cause without the registration hint, since registering would not initialise the
    // thread.
    case CO_E_NOTINITIALIZED:
        return QStringLiteral("The component system is not initialised for the user-interface thread.");
    default:
        return QStringLiteral("The PLC variable server component cannot be created. ") + registerHint;
    }
}

bool TTestRun::start(TPanelPage& page, const TDeviceSettings& settings, QWidget* focusBack)
{
    if (page.mode() != TPanelPage::DesignerMode)
        return false;
    TInteraction& ui = TInteraction::current();
    // The refusal comes before the questions, so nobody has to answer them for a start that the
    // channel settings rule out.
    const QString refusal = channelCheckText(page);
    if (!refusal.isEmpty()) {
        ui.messageBox(&page, refusal, programName, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!confirmAreas(page))
        return false;
    if (page.isModified() &&
        ui.messageBox(&page,
                      QStringLiteral("The panel (page) is modified. Do you want to start \"Test run\" mode without saving changes?"),
                      programName, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (!compilesScripts(page))
        return false;
    page.clearSelection();
    page.update();

    // Objects that refresh from the page's cycle must find the link before the first notice.
    auto* link = new TRunLink(page, settings);
    const bool started = startServers(page);
    // After a failure the page stays in designer mode. The link must go, or it would remain a
    // child of the page and the next start would add a second one.
    if (started)
        page.setMode(TPanelPage::TestRunMode);
    else
        delete link;
    if (focusBack)
        focusBack->setFocus();
    return started;
}

void TTestRun::stop(TPanelPage& page)
{
    if (page.mode() != TPanelPage::TestRunMode)
        return;
    page.setMode(TPanelPage::DesignerMode);
    delete page.findChild<QObject*>(QString::fromLatin1(runLinkName), Qt::FindDirectChildrenOnly);
    shutDownServers(ChannelSet().set(), &page);
    for (TPanelObject* object : page.objects()) {
        object->show();
        invokeIfPresent(object, "resetDisplay()");
    }
    page.update();
}

void TTestRun::toggle(TPanelPage& page, const TDeviceSettings& settings, QWidget* focusBack)
{
    if (page.mode() == TPanelPage::TestRunMode)
        stop(page);
    else
        start(page, settings, focusBack);
}

void TTestRun::shutDownServers(ChannelSet channels, TPanelPage* holder)
{
    TServerTable& table = TServerTable::instance();
    const auto each = [&](const auto& call) {
        for (int channel = 0; channel < TServerTable::channelCount; ++channel)
            if (IDatabaseServer* server = table.entry(channel); server && channels.test(std::size_t(channel)))
                call(channel, server);
    };
    each([](int, IDatabaseServer* server) { server->stop(); });
    TWaitCursorScope wait;
    each([](int, IDatabaseServer* server) { server->requestFinalShutdownComm(); });
    each([](int, IDatabaseServer* server) { server->completeFinalShutdownComm(); });
    if (holder)
        for (int channel = 0; channel < TServerTable::channelCount; ++channel)
            if (channels.test(std::size_t(channel)))
                holder->setServerForChannel(channel, nullptr);
    each([&](int channel, IDatabaseServer* server) {
        if (server->Release() == 0) {
            Sleep(releaseWaitMs);
            table.setEntry(channel, nullptr);
        }
    });
}

bool TTestRun::prepareDevicePage(TPanelPage& page)
{
    const QString refusal = channelCheckText(page);
    if (!refusal.isEmpty()) {
        TInteraction::current().messageBox(&page, refusal, programName, MB_OK | MB_ICONSTOP);
        return false;
    }
    return compilesScripts(page);
}

TTestRun::ChannelSet TTestRun::keptChannels(const TPanelPage& running, const TPanelPage& next)
{
    ChannelSet kept;
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
        kept.set(std::size_t(channel), running.serverForChannel(channel) &&
                                           running.serverForChannel(channel) == TServerTable::instance().entry(channel) &&
                                           needsServer(next, channel) &&
                                           running.commParams(channel) == next.commParams(channel));
    return kept;
}

bool TTestRun::startDevicePage(TPanelPage& page, const TDeviceSettings& settings, ChannelSet kept)
{
    auto* link = new TRunLink(page, settings, kept);
    if (!startServers(page, kept)) {
        delete link;
        return false;
    }
    page.setMode(TPanelPage::PanelMode);
    return true;
}

void TTestRun::handOver(TPanelPage& page, int channel, const TDeviceSettings& settings, bool registerAnew)
{
    IDatabaseServer* server = page.serverForChannel(channel);
    if (!server || !TPanelPage::isRunning(page.mode()))
        return;
    if (registerAnew) {
        server->pollStop();
        server->pollClearList();
    }
    server->setPollInterval(page.commParams(channel).pollInterval);
    server->setAlwaysReadFullBytes(settings.alwaysReadFullBytes ? 1 : 0);
    const auto objects = page.objects();
    for (TPanelObject* object : objects)
        object->registerPolling(channel, server);
    server->setModbusMaxBlockSize(settings.modbusMaxBlockSize);
    server->setModbusOptimizerState(settings.modbusOptimizer ? 1 : 0);
    server->setEnableFC06State(settings.useModbusFC06 ? 1 : 0);
    server->setDisconnectOnRxTimeout(settings.disconnectOnRxTimeout ? 1 : 0);
    server->pollStart();
}
