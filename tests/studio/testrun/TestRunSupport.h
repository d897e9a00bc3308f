#pragma once
// Shared by the test-run tests: a registry of the test process's own, the server module the
// component system finds for the server class, waiting on the event loop, and pages.
#include "studio/document/TPanelPage.h"
#include "studio/objects/numeric/TNumericVariable.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>



namespace TestRunSupport {

// Before the QApplication: the offscreen platform unless one is set, and a registry of this
// process alone (tests register and unregister the server class). Keep the folder alive.
std::unique_ptr<QTemporaryDir> useProcessEnvironment();
// After it: the kinds and the component system of this thread.
void startStudioParts();

// Registers path as the server class's module for the user (empty: no module registered).
void registerServerModule(const std::string& path);
// Processes events until done() or the time is up; answers done().
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000);
// Channel c over TCP/IP to host:port with the protocol and device ID, every row needed ticked.
void setTcpChannel(TPanelPage& page, int channel, const std::string& host, int port, int protocol = 4,
                   int deviceId = 1);
// A Numeric variable on the page in the Register area.
TNumericVariable* addNumeric(TPanelPage& page, int x, int y, int address, int format = 0, int channel = 0);

}  // namespace TestRunSupport
