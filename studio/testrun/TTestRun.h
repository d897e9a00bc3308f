#pragma once
// Test run of the page open in the designer: the start checks, one component server per channel
// in use, the hand-over of each channel once its server reports ready, and the stop. Everything
// runs on the user-interface thread; the page's own timers drive the objects meanwhile.
#include "platform/WinTypes.h"

#include <QString>

#include <bitset>

class QWidget;
class TDeviceSettings;
class TPanelPage;

class TTestRun {
public:
    using ChannelSet = std::bitset<8>;

    // The five protocols a test run speaks, as messages name them; nullptr for any other.
    static const char* protocolName(int protocol);
    static const char* areaName(int area);
    static bool protocolSupportsArea(int protocol, int area);

    // The refusal text of the first channel in use that fails its checks; empty when all pass.
    static QString channelCheckText(const TPanelPage& page);

    // Starts the run on a page in designer mode: checks, questions, compiles, servers. False
    // when a check or a question ended the start, or the servers could not be created at all.
    // focusBack gets the keyboard focus afterwards. settings must outlive the run.
    static bool start(TPanelPage& page, const TDeviceSettings& settings, QWidget* focusBack = nullptr);
    // Stops a running page: servers stopped, shut down and released, objects shown again.
    static void stop(TPanelPage& page);
    // Starts or stops, whichever the page's mode calls for.
    static void toggle(TPanelPage& page, const TDeviceSettings& settings, QWidget* focusBack = nullptr);
    // The registration notice of a channel: poll interval, device settings, the objects'
    // registrations, then polling starts. A server that polled for a previous page forgets
    // that page's variables first (registerAnew).
    static void handOver(TPanelPage& page, int channel, const TDeviceSettings& settings,
                         bool registerAnew = false);

    // --- the panel device: its pages run in page mode 0 and follow one another, and a channel
    // whose parameters stay the same keeps its server, so the PLC sees no new connection.
    // The channel checks and every script's compile; false with the reason shown.
    static bool prepareDevicePage(TPanelPage& page);
    // The channels of the running page whose server the next page can keep: the same parameters
    // on both pages and a server running for the page.
    static ChannelSet keptChannels(const TPanelPage& running, const TPanelPage& next);
    // Starts the run of a page in page mode 0: kept channels hand their running server to the
    // page (it reports ready again for this page's window), the others get new servers. False
    // when the server component cannot be reached at all (the reason is shown).
    static bool startDevicePage(TPanelPage& page, const TDeviceSettings& settings, ChannelSet kept = {});
    // Stops, shuts down and releases the servers of the channels given (of all by default).
    // A page that still holds them lets go between the shutdown and the release: the shutdown
    // wakes a write its writers wait for, and no writer may outlive its server.
    static void shutDownServers(ChannelSet channels = ChannelSet().set(), TPanelPage* holder = nullptr);

    // The text of the "COM error" box for a channel that got no server.
    static QString channelErrorLine(int channel, HRESULT result);
    // One line that names why the server component could not be reached, and the remedy.
    static QString factoryFailureCause(HRESULT result);

    // How long the stop waits after a server's last reference has gone.
    static constexpr DWORD releaseWaitMs = 25;
};
