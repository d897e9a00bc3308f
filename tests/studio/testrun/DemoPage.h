#pragma once
// The demo page examples/demo.vtn: Text and Numeric variable objects bound to the registers
// the plcsim Modbus slave changes, on channel 0 = 127.0.0.1 and the port run-studio gives it.
class TPanelPage;

namespace DemoPage {

constexpr int simulatorPort = 5020;
void build(TPanelPage& page);

}  // namespace DemoPage
